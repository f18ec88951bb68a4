// letterbox.cpp: the picture's rectangle in the drawable.
#include "render/core/letterbox.h"

#include <cstdint>

namespace render {

PixelRect FitPicture(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight)
{
    PixelRect rect;
    if (drawableWidth <= 0 || drawableHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return rect;
    // 64-bit products: a drawable side times a picture side may pass 2^31.
    const int64_t w = drawableWidth, h = drawableHeight, pw = pictureWidth, ph = pictureHeight;
    if (w * ph >= h * pw) {  // wider than the picture: full height, bars left and right
        rect.height = drawableHeight;
        int64_t width = (h * pw + ph / 2) / ph;
        rect.width = static_cast<int>(width < w ? width : w);
    } else {  // taller: full width, bars above and below
        rect.width = drawableWidth;
        int64_t height = (w * ph + pw / 2) / pw;
        rect.height = static_cast<int>(height < h ? height : h);
    }
    rect.x = (drawableWidth - rect.width) / 2;
    rect.y = (drawableHeight - rect.height) / 2;
    return rect;
}

PixelRect FitPictureWithin(int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight,
                           DrawLimits limits)
{
    const int width = limits.width > 0 && limits.width < drawableWidth ? limits.width : drawableWidth;
    const int height = limits.height > 0 && limits.height < drawableHeight ? limits.height : drawableHeight;
    PixelRect rect = FitPicture(width, height, pictureWidth, pictureHeight);
    if (rect.width == 0) return rect;
    rect.x = (drawableWidth - rect.width) / 2;
    rect.y = (drawableHeight - rect.height) / 2;
    return rect;
}

bool BeyondDrawLimits(int drawableWidth, int drawableHeight, DrawLimits limits)
{
    if (limits.width <= 0 || limits.height <= 0) return false;
    return static_cast<int64_t>(drawableWidth) * drawableHeight > static_cast<int64_t>(limits.width) * limits.height;
}

}  // namespace render
