// letterbox.h: where the 640x480 picture goes in a drawable of any size.
//
// The program always draws a 640x480 picture. A window manager may give the
// window another size whatever its size hints say (tiling managers do), full
// screen gives the screen's size, and a high-density screen gives more pixels
// than points. The picture is then drawn as large as fits, at the drawable's
// own resolution, with its 4:3 shape kept and centred; the bars beside or
// above and below it show the background colour.
//
// A driver draws no viewport (and no multisampled frame) larger than its
// own limits (GL_MAX_VIEWPORT_DIMS, GL_MAX_RENDERBUFFER_SIZE): in a drawable
// wider or taller than those the picture fits within the limits, centred,
// the rest bars. A drawable with more pixels than the largest viewport the
// driver draws is more than it is asked to show at all (some software
// rasterisers crash presenting one): the window keeps such frames to itself.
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

// The largest drawable sides a driver draws into (its viewport and
// renderbuffer limits); 0 for no limit.
struct DrawLimits {
    int width = 0, height = 0;
};

// FitPicture, the rectangle no larger than `limits`: it fits within
// min(drawable, limits) and is centred in the whole drawable.
PixelRect FitPictureWithin(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight,
                           DrawLimits limits);

// A drawable with more pixels than the largest viewport of `limits`: more
// than the driver is asked to show.
bool BeyondDrawLimits(int drawableWidth, int drawableHeight, DrawLimits limits);

}  // namespace render
