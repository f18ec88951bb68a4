// image_header.cpp: see image_header.h.
#include "render/core/image_header.h"

#include <cstring>

namespace render {
namespace {

// Recognises an image format by its leading bytes and, for PNG, BMP and GIF, picks the width and
// height out of fixed header positions. ReadImageHeader matches the signature and hands PNG and
// BMP to their readers, which either set the size or leave a reason in problem. One shared check
// at the end then refuses sizes that are not positive, so a header can be sized and still carry a
// problem. Lengths are tested before the bytes they cover are read.
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, then the first chunk: length, "IHDR", width, height, ...
constexpr size_t PngSizeEnd = 8 + 4 + 4 + 8;
// "BM", file size, reserved, pixel offset, then the info header: its size
// and the width and height (16-bit in the old 12-byte core header).
constexpr size_t BmpInfoAt = 14;

uint32_t Big32(const uint8_t* p)
{
    // Each byte is widened before shifting, since a plain int shifted by 24 could run into the
    // sign bit. The bytes 00 00 02 80 give 640.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t Little32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string SizeText(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

void ReadPng(const uint8_t* bytes, size_t size, ImageHeader& header)
{
    if (size < PngSizeEnd) {
        header.problem = "a PNG image whose header is cut short";
        return;
    }
    // The chunk's name follows the 8 signature bytes and its own 4-byte length, hence offset 12.
    if (std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        header.problem = "a PNG image whose first chunk is not its header (IHDR)";
        return;
    }
    header.width = Big32(bytes + 16);
    header.height = Big32(bytes + 20);
    header.sized = true;
}

void ReadBmp(const uint8_t* bytes, size_t size, ImageHeader& header)
{
    if (size < BmpInfoAt + 4) {
        header.problem = "a BMP image whose header is cut short";
        return;
    }
    // The info header's own size decides the layout that follows, so these 4 bytes are checked
    // first and each branch then checks its own end: 22 bytes for the core header, 26 otherwise.
    const uint32_t infoSize = Little32(bytes + BmpInfoAt);
    const uint8_t* info = bytes + BmpInfoAt + 4;
    if (infoSize == 12) {  // the OS/2 core header
        if (size < BmpInfoAt + 8) {
            header.problem = "a BMP image whose header is cut short";
            return;
        }
        header.width = Little16(info);
        header.height = Little16(info + 2);
    } else {
        if (size < BmpInfoAt + 12) {
            header.problem = "a BMP image whose header is cut short";
            return;
        }
        // Read as signed, so a negative width stays negative and is refused by the check in
        // ReadImageHeader.
        header.width = static_cast<int32_t>(Little32(info));
        // A negative height stores the rows top-down.
        const long long height = static_cast<int32_t>(Little32(info + 4));
        // Negated as a long long because -2^31 has no positive 32-bit counterpart.
        header.height = height < 0 ? -height : height;
    }
    header.sized = true;
}

}  // namespace

ImageHeader ReadImageHeader(const uint8_t* bytes, size_t size)
{
    ImageHeader header;
    if (size >= 8 && std::memcmp(bytes, PngSignature, 8) == 0) {
        header.format = "PNG";
        ReadPng(bytes, size, header);
    } else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        header.format = "BMP";
        ReadBmp(bytes, size, header);
    } else if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        // Only the format is reported: sized stays false and problem empty, which does not mean
        // damage.
        header.format = "JPEG";
    } else if (size >= 10 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0)) {
        header.format = "GIF";
        header.width = Little16(bytes + 6);
        header.height = Little16(bytes + 8);
        header.sized = true;
    }
    if (header.sized && (header.width <= 0 || header.height <= 0))
        header.problem = std::string("a ") + header.format + " image whose header gives a size of " +
                         SizeText(header.width, header.height);
    return header;
}

}  // namespace render
