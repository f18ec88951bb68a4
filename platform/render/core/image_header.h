// image_header.h: what an image file's first bytes say, before it is decoded.
//
// A texture is measured before its pixels are decoded, so an image that
// would not fit is never decoded at all. PNG and BMP headers can claim any
// size (up to 2^31 pixels a side), so their size is read here, with a
// reason when the header is damaged; JPEG, GIF and TGA store 16-bit sizes,
// which the decoder's own header reading gives whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace render {

struct ImageHeader {
    const char* format = nullptr;  // "PNG", "JPEG", "BMP", "GIF"; nullptr when the first bytes name none
    bool sized = false;            // width and height read from the header
    long long width = 0, height = 0;
    std::string problem;           // not empty: the header is damaged, and this says how
};

// The first `size` bytes of a file (the 32 bytes of a PNG's signature and
// header, the 26 of a BMP's are enough).
ImageHeader ReadImageHeader(const uint8_t* bytes, size_t size);

}  // namespace render
