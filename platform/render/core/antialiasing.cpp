// antialiasing.cpp: see antialiasing.h.
#include "render/core/antialiasing.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace render {

namespace {

// Case-insensitive search, since drivers differ in how they capitalise.
bool Contains(const char* text, const char* word)
{
    size_t length = std::strlen(word);
    for (; *text; ++text) {
        size_t i = 0;
        while (i < length && text[i] &&
               std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == length) return true;
    }
    return false;
}

}  // namespace

bool IsSoftwareRenderer(const char* glRenderer)
{
    if (!glRenderer) return false;
    // Mesa's rasterisers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
    // "Software Rasterizer" of the old swrast), Microsoft's WARP, also
    // what WSL's D3D12 driver names when it has no GPU behind it, and
    // SwiftShader, which browsers draw WebGL with when they trust no GPU.
    for (const char* name :
         {"llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver", "swiftshader"})
        if (Contains(glRenderer, name)) return true;
    return false;
}

int SamplesFor(const char* glRenderer, const char* forced)
{
    if (forced && std::strcmp(forced, "1") == 0) return HardwareSamples;
    if (forced && std::strcmp(forced, "0") == 0) return 0;
    return IsSoftwareRenderer(glRenderer) ? 0 : HardwareSamples;
}

}  // namespace render
