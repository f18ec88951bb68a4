// letterbox.h: where the 640x480 picture goes in a drawable of any size.
//
// The program always draws a 640x480 picture. A window manager may give the
// window another size whatever its size hints say (tiling managers do), full
// screen gives the screen's size, and a high-density screen gives more pixels
// than points. The picture is then drawn as large as fits, at the drawable's
// own resolution, with its 4:3 shape kept and centred; the bars beside or
// above and below it show the background colour.
//
// Plain integer arithmetic; the renderer (viewport) and any presentation path
// that copies a finished picture into the window use the same rectangle.
#pragma once

namespace render {

// The picture's size: what the program draws, and the size the window opens
// at on a desktop that asks for no scaling.
constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

// A rectangle in drawable pixels; x, y from the bottom-left corner (GL's
// convention; centring makes it the same from the top).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The largest pictureWidth:pictureHeight rectangle that fits in the drawable,
// centred (an odd pixel left over goes to the right or top bar); its sides
// are rounded to the nearest pixel and never exceed the drawable's. An empty
// rectangle for an empty or negative size.
PixelRect FitPicture(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight);

}  // namespace render
