// Which renderers count as software rasterisers, and how the test setting
// overrides the choice.
#include <gtest/gtest.h>

#include "render/core/antialiasing.h"

namespace {

struct RendererCase {
    const char* glRenderer;
    bool software;
};

TEST(Antialiasing, SoftwareRenderersAreToldFromTheirNames)
{
    const RendererCase cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},                       // Mesa's classic swrast
        {"Mesa X11 swrast", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},     // WARP under WSL
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},          // case differs
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},  // a browser's
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},  // LLVM, yet a GPU
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) UHD Graphics 620)", false},   // a virtual machine's host GPU
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"", false},
    };
    for (const RendererCase& c : cases) {
        EXPECT_EQ(render::IsSoftwareRenderer(c.glRenderer), c.software) << c.glRenderer;
        EXPECT_EQ(render::SamplesFor(c.glRenderer, nullptr), c.software ? 0 : render::HardwareSamples) << c.glRenderer;
    }
    EXPECT_FALSE(render::IsSoftwareRenderer(nullptr));
}

TEST(Antialiasing, TheTestSettingForcesEitherPath)
{
    const char* software = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const char* hardware = "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2";
    EXPECT_EQ(render::SamplesFor(software, "1"), render::HardwareSamples);
    EXPECT_EQ(render::SamplesFor(hardware, "0"), 0);
    // Anything else leaves the choice to the renderer.
    for (const char* value : {"", "2", "yes", "10"}) {
        EXPECT_EQ(render::SamplesFor(software, value), 0) << value;
        EXPECT_EQ(render::SamplesFor(hardware, value), render::HardwareSamples) << value;
    }
}

}  // namespace
