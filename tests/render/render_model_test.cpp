// Skinned and textured drawing: a posed fixture against its bind pose, a real
// skinned sample against the CPU-skinned positions of its own vertices, and
// textures found, missing and undecodable.
#include <stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "fifo_watch.h"
#include "models/model_system.h"
#include "pixel_support.h"
#include "render/core/camera.h"

namespace {

using pixeltest::Blob;
using pixeltest::FindBlob;
using pixeltest::Frame;
using pixeltest::Rgb;

const float Pi = 3.1415927f;

class ModelDrawing : public pixeltest::PixelTest {
protected:
    ModelDrawing() : PixelTest(RENDER_TEST_FIXTURES) {}

    // Pixel bounds of a world box's corners, widened by `margin`.
    void ScreenBounds(glm::vec3 low, glm::vec3 high, int margin, int& left, int& top, int& right, int& bottom) const
    {
        left = top = 1 << 30;
        right = bottom = -(1 << 30);
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 p(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
            glm::vec2 s = Project(p);
            left = std::min(left, int(std::floor(s.x)) - margin);
            right = std::max(right, int(std::ceil(s.x)) + margin);
            top = std::min(top, int(std::floor(s.y)) - margin);
            bottom = std::max(bottom, int(std::ceil(s.y)) + margin);
        }
    }
};

bool SameColour(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// arm.x: the red upper box turns at the joint (y = 300) from straight up to +X.
TEST_F(ModelDrawing, PosedSkinDiffersFromBindPoseExactlyWhereTheBoneMoved)
{
    int model = LoadFixture("arm.x");
    Frame bind = Render("bind", [&] { ASSERT_EQ(DrawModel(model), 0); });
    int attachment = AttachAnimation(model, 0, AnimationSourceSelf, true);
    ASSERT_GE(attachment, 0);
    ASSERT_EQ(SetAnimationTime(model, attachment, 0), 0);
    Frame start = Render("tick0", [&] { ASSERT_EQ(DrawModel(model), 0); });
    ASSERT_EQ(SetAnimationTime(model, attachment, 100), 0);
    Frame bent = Render("tick100", [&] { ASSERT_EQ(DrawModel(model), 0); });

    // The animation's first key is the bind pose.
    EXPECT_EQ(bind.rgba, start.rgba);

    // Every pixel that changed lies where the upper box was or now is.
    int l1, t1, r1, b1, l2, t2, r2, b2;
    ScreenBounds({-50, 300, -50}, {50, 600, 50}, 2, l1, t1, r1, b1);  // straight up
    ScreenBounds({0, 250, -50}, {300, 350, 50}, 2, l2, t2, r2, b2);   // along +X
    int changed = 0, strays = 0;
    for (int y = 0; y < bind.height; ++y)
        for (int x = 0; x < bind.width; ++x) {
            if (SameColour(bind.At(x, y), bent.At(x, y))) continue;
            ++changed;
            bool inOld = x >= l1 && x <= r1 && y >= t1 && y <= b1;
            bool inNew = x >= l2 && x <= r2 && y >= t2 && y <= b2;
            if (!inOld && !inNew) ++strays;
        }
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(strays, 0);

    // The lower box stays put; the upper box has left the top and reached out to +X.
    auto isRed = [](Rgb c) { return c.r > 60 && c.g < 30 && c.b < 30; };
    auto isGreen = [](Rgb c) { return c.g > 60 && c.r < 30 && c.b < 30; };
    glm::vec2 lower = Project({0, 150, -50}), top = Project({0, 550, -50}), reach = Project({250, 300, -50});
    EXPECT_TRUE(isGreen(bind.At(int(lower.x), int(lower.y))));
    EXPECT_TRUE(isGreen(bent.At(int(lower.x), int(lower.y))));
    EXPECT_TRUE(isRed(bind.At(int(top.x), int(top.y))));
    EXPECT_TRUE(pixeltest::IsBackground(bent.At(int(top.x), int(top.y))));
    EXPECT_TRUE(pixeltest::IsBackground(bind.At(int(reach.x), int(reach.y))));
    EXPECT_TRUE(isRed(bent.At(int(reach.x), int(reach.y))));
}

const char* const Wuson = "/usr/share/assimp/models/X/Testwuson.X";

// Testwuson.X is about 1.5 units tall, so a camera placed like the demo's,
// scaled down 400 times, frames it as the demo frames its character.
const Vec3 WusonCamera = {0, 3, -5}, WusonTarget = {0, 1, 0};
constexpr float WusonNear = 0.04f, WusonFar = 12.5f;

// The model's vertices skinned on the CPU with the matrices the renderer
// gets, placed with the model's world matrix.
std::vector<glm::vec3> SkinOnCpu(int model, Vec3 rotation)
{
    std::vector<glm::vec3> out;
    const xfile::ModelData* data = models::GetData(model);
    glm::mat4 world = render::ModelWorld(rotation, {0, 0, 0});
    for (size_t m = 0; m < data->meshes.size(); ++m) {
        const xfile::Mesh& mesh = data->meshes[m];
        int count = 0;
        const Matrix* matrices = models::GetMeshMatrices(model, int(m), count);
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            glm::vec4 p(mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z, 1), sum(0);
            for (int k = 0; k < 4; ++k) {
                float w = mesh.influenceWeights[v * 4 + k];
                if (w > 0) sum += w * (render::ToColumnVector(matrices[mesh.influenceBones[v * 4 + k]]) * p);
            }
            out.push_back(glm::vec3(world * sum));
        }
    }
    return out;
}

TEST_F(ModelDrawing, TestwusonStandsUprightOnTheGroundHeadTowardTheCamera)
{
    if (!std::ifstream(Wuson)) GTEST_SKIP() << Wuson << " is not installed (assimp-testmodels)";
    int model = LoadModel(Wuson);
    ASSERT_GE(model, 0);
    ASSERT_EQ(SetCameraPositionAndTarget(WusonCamera, WusonTarget), 0);
    ASSERT_EQ(SetCameraNearFar(WusonNear, WusonFar), 0);
    ASSERT_TRUE(models::GetData(model)->meshes.at(0).Skinned());

    // Its own bind pose: feet on y = 0, about 1.5 tall, the head (its highest
    // point) toward -Z, the model's front.
    std::vector<glm::vec3> bindPose = SkinOnCpu(model, {0, 0, 0});
    glm::vec3 low(1e9f), high(-1e9f), head(0);
    for (const glm::vec3& p : bindPose) {
        low = glm::min(low, p);
        high = glm::max(high, p);
        if (p.y >= head.y) head = p;
    }
    EXPECT_NEAR(low.y, 0.0f, 0.02f);
    EXPECT_NEAR(high.y, 1.5f, 0.1f);
    EXPECT_LT(head.z, -0.3f);

    struct Case {
        const char* label;
        float facing;  // radians
        bool run;      // posed by its run animation rather than its bind pose
    };
    const Case cases[] = {{"front", 0, false}, {"left", Pi / 2, false}, {"away", Pi, false},
                          {"right", -Pi / 2, false}, {"running_left", Pi / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.run) {
            int attachment = AttachAnimation(model, 0, AnimationSourceSelf, true);  // Wuson_Run
            ASSERT_GE(attachment, 0);
            SetAnimationTime(model, attachment, GetAnimationTotalTime(model, attachment) / 3);
        }
        ASSERT_EQ(SetModelRotation(model, {0, c.facing, 0}), 0);
        Frame frame = Render(c.label, [&] { ASSERT_EQ(DrawModel(model), 0); });
        Blob shape = FindBlob(frame, [](Rgb p) { return !pixeltest::IsBackground(p); });
        ASSERT_GT(shape.count, 2000);

        // The picture covers exactly what its skinned vertices project to.
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const glm::vec3& p : SkinOnCpu(model, {0, c.facing, 0})) {
            glm::vec2 s = Project(p, WusonCamera, WusonTarget, WusonNear, WusonFar);
            left = std::min(left, s.x);
            right = std::max(right, s.x);
            top = std::min(top, s.y);
            bottom = std::max(bottom, s.y);
        }
        EXPECT_NEAR(shape.left, left, 2.0);
        EXPECT_NEAR(shape.right, right, 2.0);
        EXPECT_NEAR(shape.top, top, 2.0);
        EXPECT_NEAR(shape.bottom, bottom, 2.0);

        // Turned sideways, the head end is on the side it faces.
        if (std::fabs(std::sin(c.facing)) > 0.5f) {
            int topRow = shape.top + 2;
            double sum = 0;
            int n = 0;
            for (int x = 0; x < frame.width; ++x)
                if (!pixeltest::IsBackground(frame.At(x, topRow))) {
                    sum += x;
                    ++n;
                }
            ASSERT_GT(n, 0);
            EXPECT_EQ(sum / n < shape.x, std::sin(c.facing) > 0) << "head at x " << sum / n << ", body at " << shape.x;
        }
    }
}

// A quad facing the camera, textured with a 2x2 image: red, green / blue, white.
std::string WriteTexturedQuad(const std::string& folder, const std::string& modelName, const std::string& texture)
{
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    stbi_write_png((folder + "/checker.png").c_str(), 2, 2, 4, texels, 8);
    std::ofstream((folder + "/broken.png").c_str()) << "not an image";

    std::string path = folder + "/" + modelName;
    std::ofstream x(path.c_str());
    // Emissive white saturates the lighting, so the picture is the texel colour.
    x << "xof 0303txt 0032\n"
         "Mesh Quad {\n 4;\n -200;-200;0;, -200;200;0;, 200;200;0;, 200;-200;0;;\n 1;\n 4;0,1,2,3;;\n"
         " MeshTextureCoords {\n  4;\n  0;1;, 0;0;, 1;0;, 1;1;;\n }\n"
         " MeshMaterialList {\n  1;\n  1;\n  0;\n  Material {\n   1;1;1;1;;\n   0;\n   0;0;0;;\n   1;1;1;;\n"
         "   TextureFilename {\n    \""
      << texture << "\";\n   }\n  }\n }\n}\n";
    return path;
}

// Images a texture's header refuses or shrinks: the checker made four times
// wider than the driver takes (its quadrants 4 rows high, so that it halves
// to a checker again), a PNG that ends after its header, one whose header
// claims 2^25 pixels a side.
void WriteImagesBeyondLimits(const std::string& folder)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GT(maxSide, 0);
    const int width = 4 * maxSide, height = 8;
    std::vector<unsigned char> wide(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const unsigned char texel[4] = {static_cast<unsigned char>(bottom == right ? 255 : 0),
                                            static_cast<unsigned char>(right ? 255 : 0),
                                            static_cast<unsigned char>(bottom ? 255 : 0), 255};
            std::copy(texel, texel + 4, wide.begin() + (static_cast<size_t>(y) * width + x) * 4);
        }
    stbi_write_png((folder + "/wide.png").c_str(), width, height, 4, wide.data(), width * 4);
    // The signature, then the header chunk: length 13, "IHDR", width, height,
    // 8 bits, RGBA, and the chunk's CRC.
    auto header = [](uint32_t side) {
        std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (int i = 0; i < 2; ++i)
            for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(side >> shift);
        return png + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    };
    std::ofstream(folder + "/ends-early.png", std::ios::binary) << header(4);
    std::ofstream(folder + "/huge.png", std::ios::binary) << header(1u << 25) << "\0\0\0\0IEND\xae\x42\x60\x82";
}

TEST_F(ModelDrawing, TexturesResolveInTheModelsFolderOrDrawUntextured)
{
    ASSERT_EQ(SetCameraPositionAndTarget({0, 0, -1000}, {0, 0, 0}), 0);
    const std::string folder = pixeltest::ScratchDirectory();
    WriteImagesBeyondLimits(folder);
    struct Case {
        const char* model;
        const char* texture;  // as the file writes it (escaped for .X)
        bool textured;
        const char* says;     // in its one diagnostic (none when textured and empty), after the folder
    };
    const Case cases[] = {
        {"found.x", "checker.png", true, ""},
        {"exporter.x", "C:\\\\Art\\\\Work\\\\checker.png", true, ""},  // absolute: its base name in the folder
        {"windows.x", "Tex\\\\CHECKER.PNG", true, ""},  // a relative Windows path, the case a Windows disk ignores
        {"missing.x", "nothere.png", false, "/nothere.png): no such file"},
        {"missing-windows.x", "tex\\\\gone.png", false, "/tex/gone.png, "},  // one slash for the doubled backslash
        {"broken.x", "broken.png", false, "/broken.png): "},
        {"pipe.x", "pipe.png", false, "/pipe.png): not a regular file"},  // a named pipe is not waited on
        {"wide.x", "wide.png", true, "/wide.png): the image is "},  // "...; drawn at" the driver's width
        {"ends-early.x", "ends-early.png", false,
         "/ends-early.png): cannot decode the PNG image: its data ends early or is damaged; drawing it untextured"},
        {"huge.x", "huge.png", false,
         "/huge.png): the image is 33554432 x 33554432, more pixels than a texture is decoded from (at most 8192 x "
         "8192); drawing it untextured"},
    };
    const std::string pipe = folder + "/pipe.png";
    const bool havePipes = MakeNamedPipe(pipe);
    ASSERT_EQ(havePipes, SystemHasNamedPipes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        if (!havePipes && std::string(c.texture) == "pipe.png") continue;  // a system without named pipes
        int model = LoadModel(WriteTexturedQuad(folder, c.model, c.texture).c_str());
        ASSERT_GE(model, 0);
        ::testing::internal::CaptureStderr();
        FifoWatch watch(pipe);
        Frame frame = Render(c.model, [&] {
            ASSERT_EQ(DrawModel(model), 0);
            ASSERT_EQ(DrawModel(model), 0);  // uploaded once: no second diagnostic
        });
        EXPECT_FALSE(watch.ReaderWaited()) << "drawing waited for a writer of " << pipe;
        std::string diagnostics = ::testing::internal::GetCapturedStderr();
        size_t lines = std::count(diagnostics.begin(), diagnostics.end(), '\n');
        EXPECT_EQ(lines, c.textured && !*c.says ? 0u : 1u) << diagnostics;
        if (*c.says) {
            EXPECT_NE(diagnostics.find(folder + c.says), std::string::npos) << diagnostics;
        }
        if (c.textured && *c.says) {
            EXPECT_NE(diagnostics.find("; drawn at "), std::string::npos) << diagnostics;
        }

        // Quadrant middles are texel centres; v = 0 is the image's top row.
        glm::vec2 topLeft = Project({-100, 100, 0}, {0, 0, -1000}, {0, 0, 0});
        glm::vec2 bottomRight = Project({100, -100, 0}, {0, 0, -1000}, {0, 0, 0});
        Rgb tl = frame.At(int(topLeft.x), int(topLeft.y)), br = frame.At(int(bottomRight.x), int(bottomRight.y));
        Rgb tr = frame.At(int(bottomRight.x), int(topLeft.y)), bl = frame.At(int(topLeft.x), int(bottomRight.y));
        if (std::string(c.texture) == "wide.png") {
            // Drawn far smaller than the texture's 4:1 shape, its rows blend in
            // the small mipmaps; green tells the two halves apart alone.
            for (Rgb p : {tl, bl}) EXPECT_EQ(p.g, 0);
            for (Rgb p : {tr, br}) EXPECT_EQ(p.g, 255);
        } else if (c.textured) {
            EXPECT_TRUE(SameColour(tl, {255, 0, 0}));
            EXPECT_TRUE(SameColour(tr, {0, 255, 0}));
            EXPECT_TRUE(SameColour(bl, {0, 0, 255}));
            EXPECT_TRUE(SameColour(br, {255, 255, 255}));
        } else {
            for (Rgb p : {tl, tr, bl, br}) EXPECT_TRUE(SameColour(p, {255, 255, 255}));
        }
        SetModelPosition(model, {10000, 0, 0});  // out of the next cases' way
    }
}

// Quads facing the camera, each on a frame of its own moved along X; an upper
// one textured with checker.png (emissive white, so it shows its texels) and
// a lower one in an opaque colour, lit. `pieces` picks which of the four
// quads (bit 0: left upper, 1: left lower, 2: right upper, 3: right lower)
// the file holds; the two on one frame share a mesh.
std::string WriteQuadPairs(const std::string& path, int pieces)
{
    struct Quad {
        float y;
        const char* material;
    };
    const Quad quads[2] = {
        {0, "Material {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 1;1;1;;\n TextureFilename { \"checker.png\"; }\n}\n"},
        {-200, "Material {\n 0.2;0.6;0.9;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n"},
    };
    std::ofstream x(path.c_str());
    x << "xof 0303txt 0032\n";
    for (int side = 0; side < 2; ++side) {
        int held[2], count = 0;
        for (int q = 0; q < 2; ++q)
            if (pieces & (1 << (side * 2 + q))) held[count++] = q;
        if (count == 0) continue;
        x << "Frame Side" << side << " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " << (side ? 250 : -250)
          << ",0,0,1;; }\n Mesh {\n  " << count * 4 << ";\n";
        for (int i = 0; i < count; ++i) {
            float y = quads[held[i]].y;
            x << "  -100;" << y << ";0;, -100;" << y + 200 << ";0;, 100;" << y + 200 << ";0;, 100;" << y << ";0;"
              << (i + 1 == count ? ";\n" : ",\n");
        }
        x << "  " << count << ";\n";
        for (int i = 0; i < count; ++i)
            x << "  4;" << i * 4 << "," << i * 4 + 1 << "," << i * 4 + 2 << "," << i * 4 + 3 << ";"
              << (i + 1 == count ? ";\n" : ",\n");
        x << "  MeshTextureCoords {\n   " << count * 4 << ";\n";
        for (int i = 0; i < count; ++i) x << "   0;1;, 0;0;, 1;0;, 1;1;" << (i + 1 == count ? ";\n" : ",\n");
        x << "  }\n  MeshMaterialList {\n   " << count << ";\n   " << count << ";\n   ";
        for (int i = 0; i < count; ++i) x << i << (i + 1 == count ? ";\n" : ",");
        for (int i = 0; i < count; ++i) x << quads[held[i]].material;
        x << "  }\n }\n}\n";
    }
    return path;
}

// Opaque untextured materials and the others are drawn by different programs
// (render/gl/shaders.h): meshes that mix them, one after another, draw each
// quad exactly as a model holding that quad alone does.
TEST_F(ModelDrawing, MeshesMixingPlainAndTexturedMaterialsDrawEachAsAlone)
{
    ASSERT_EQ(SetCameraPositionAndTarget({0, 0, -1000}, {0, 0, 0}), 0);
    const std::string folder = pixeltest::ScratchDirectory();
    WriteTexturedQuad(folder, "unused.x", "checker.png");  // writes checker.png
    int mixed = LoadModel(WriteQuadPairs(folder + "/mixed.x", 15).c_str());
    ASSERT_GE(mixed, 0);
    int alone[4];
    for (int piece = 0; piece < 4; ++piece) {
        alone[piece] = LoadModel(WriteQuadPairs(folder + "/alone" + std::to_string(piece) + ".x", 1 << piece).c_str());
        ASSERT_GE(alone[piece], 0);
    }
    Frame together = Render("mixed", [&] { ASSERT_EQ(DrawModel(mixed), 0); });
    Frame apart = Render("alone", [&] {
        for (int piece : {3, 0, 2, 1}) ASSERT_EQ(DrawModel(alone[piece]), 0);  // programs in another order
    });
    ASSERT_EQ(together.rgba.size(), apart.rgba.size());
    EXPECT_TRUE(together.rgba == apart.rgba) << "see the kept frames mixed and alone";
    // Both kinds really drew: the texels, and the lit colour.
    glm::vec2 leftTexel = Project({-300, 150, 0}, {0, 0, -1000}, {0, 0, 0});
    glm::vec2 rightColour = Project({250, -100, 0}, {0, 0, -1000}, {0, 0, 0});
    Rgb texel = together.At(int(leftTexel.x), int(leftTexel.y));  // near the red texel's middle
    EXPECT_TRUE(texel.r > 200 && texel.g < 60 && texel.b < 60) << int(texel.r) << "," << int(texel.g) << "," << int(texel.b);
    Rgb lit = together.At(int(rightColour.x), int(rightColour.y));
    EXPECT_TRUE(lit.b > lit.g && lit.g > lit.r && lit.r > 0) << int(lit.r) << "," << int(lit.g) << "," << int(lit.b);
}

// Once a model's programs are linked, the driver is told compiling is done
// (render_gl.cpp): a variant that only a later model needs still links then,
// and draws its texels and its lit colour.
TEST_F(ModelDrawing, AVariantFirstNeededByALaterModelStillDraws)
{
    ASSERT_EQ(SetCameraPositionAndTarget({0, 0, -1000}, {0, 0, 0}), 0);
    const std::string folder = pixeltest::ScratchDirectory();
    WriteTexturedQuad(folder, "unused.x", "checker.png");  // writes checker.png
    int plain = LoadModel(WriteQuadPairs(folder + "/plain.x", 2 | 8).c_str());  // the lower, opaque quads
    int mixed = LoadModel(WriteQuadPairs(folder + "/mixed.x", 15).c_str());
    ASSERT_GE(plain, 0);
    ASSERT_GE(mixed, 0);
    Render("plain", [&] { ASSERT_EQ(DrawModel(plain), 0); });
    Frame later = Render("mixed later", [&] { ASSERT_EQ(DrawModel(mixed), 0); });
    glm::vec2 leftTexel = Project({-300, 150, 0}, {0, 0, -1000}, {0, 0, 0});
    glm::vec2 rightColour = Project({250, -100, 0}, {0, 0, -1000}, {0, 0, 0});
    Rgb texel = later.At(int(leftTexel.x), int(leftTexel.y));
    EXPECT_TRUE(texel.r > 200 && texel.g < 60 && texel.b < 60) << int(texel.r) << "," << int(texel.g) << "," << int(texel.b);
    Rgb lit = later.At(int(rightColour.x), int(rightColour.y));
    EXPECT_TRUE(lit.b > lit.g && lit.g > lit.r && lit.r > 0) << int(lit.r) << "," << int(lit.g) << "," << int(lit.b);
}

// A quad on frame B under frame A; `a` and `b` are their matrices, `keys` the
// Animation body (its target named in it) of the only set.
std::string WriteQuadOnTwoFrames(const std::string& path, const char* a, const char* b, const char* keys)
{
    std::ofstream x(path.c_str());
    x << "xof 0303txt 0032\n"
         "Frame A {\n FrameTransformMatrix { " << a << ";; }\n"
         " Frame B {\n  FrameTransformMatrix { " << b << ";; }\n"
         "  Mesh Quad {\n   4;\n   -200;-200;0;, -200;200;0;, 200;200;0;, 200;-200;0;;\n   1;\n   4;0,1,2,3;;\n  }\n"
         "  Frame C {}\n"
         " }\n}\n"
         "AnimationSet Grow {\n Animation {\n" << keys << " }\n}\n";
    return path;
}

// Numbers a float can hold may still overflow once multiplied down the frame
// tree: such a pose never reaches the GPU, and the model says so once.
TEST_F(ModelDrawing, APoseThatOverflowsIsReportedOnceAndNotDrawn)
{
    ASSERT_EQ(SetCameraPositionAndTarget({0, 0, -1000}, {0, 0, 0}), 0);
    const char* identity = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1";
    const char* huge = "3.4e38,0,0,0, 0,3.4e38,0,0, 0,0,3.4e38,0, 0,0,0,1";
    const char* moved = "1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1";
    const char* noKeys = "  { C }\n  AnimationKey { 1; 1; 0;3;1,1,1;;; }\n";  // moves no frame the quad is on
    const char* hugeKey = "  { A }\n  AnimationKey { 1; 2; 0;3;1,1,1;;, 10;3;3.4028235e38,3.4028235e38,3.4028235e38;;; }\n";
    struct Case {
        const char* what;
        const char *a, *b, *keys;
        float time;      // of the attached animation
        float position;  // x of the model's placement
        const char* message;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"3.4e38 in two matrices", huge, huge, noKeys, 0, 0, "the pose is not finite from frame 'B' on"},
        {"FLT_MAX in a scale key", identity, moved, hugeKey, 10, 0, "the pose is not finite from frame 'B' on"},
        {"a position that is not a number", identity, identity, noKeys, 0, nan, "its rotation or position is not finite"},
        {"all finite", identity, identity, hugeKey, 0, 0, nullptr},
    };
    const std::string folder = pixeltest::ScratchDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int model = LoadModel(WriteQuadOnTwoFrames(folder + "/overflow.x", c.a, c.b, c.keys).c_str());
        ASSERT_GE(model, 0);
        int attachment = AttachAnimation(model, 0, AnimationSourceSelf, false);
        ASSERT_GE(attachment, 0);
        ASSERT_EQ(SetAnimationTime(model, attachment, c.time), 0);
        SetModelPosition(model, {c.position, 0, 0});
        ::testing::internal::CaptureStderr();
        Frame frame = Render(c.what, [&] {
            EXPECT_EQ(DrawModel(model), c.message ? -1 : 0);
            EXPECT_EQ(DrawModel(model), c.message ? -1 : 0);
        });
        std::string diagnostics = ::testing::internal::GetCapturedStderr();
        Blob drawn = FindBlob(frame, [](Rgb p) { return !IsBackground(p); });
        if (c.message) {
            EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
            EXPECT_NE(diagnostics.find(std::string("DrawModel: model ") + std::to_string(model)), std::string::npos);
            EXPECT_NE(diagnostics.find(c.message), std::string::npos) << diagnostics;
            EXPECT_EQ(drawn.count, 0);
        } else {
            EXPECT_EQ(diagnostics, "");
            EXPECT_GT(drawn.count, 1000);
        }
        // The model given a finite pose again draws again.
        ASSERT_EQ(SetModelPosition(model, {0, 0, 0}), 0);
        DetachAnimation(model, attachment);
        ASSERT_EQ(SetFrameUserMatrix(model, 0, Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}), 0);
        ASSERT_EQ(SetFrameUserMatrix(model, 1, Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}), 0);
        Frame again = Render(std::string(c.what) + " made finite", [&] { EXPECT_EQ(DrawModel(model), 0); });
        EXPECT_GT(FindBlob(again, [](Rgb p) { return !IsBackground(p); }).count, 1000);
        SetModelPosition(model, {10000, 0, 0});  // out of the next cases' way
    }
}

// A model of more bones than a row of the browser's bone texture holds (1024
// texels, 341 bones and a third): two meshes, the first of 256 bones, the
// second of 100 after them. Each quad rides one bone alone, whose frame
// alone moves it: mesh A's on its last bone (texels 765-767), mesh B's on
// its 86th (the model's 342nd, texels 1023-1025, across the row's end) and
// its last (the model's 356th, texels 1065-1067, in the second row).
std::string WriteModelOfManyBones(const std::string& path)
{
    struct Rider {
        int bone;         // of the model
        glm::vec3 place;  // where its frame moves it
        const char* emissive;
    };
    const Rider riders[] = {
        {255, {-300, 400, 0}, "1;0;0;;"},
        {341, {0, 700, 0}, "0;1;0;;"},
        {355, {300, 400, 0}, "0;0;1;;"},
    };
    const int firstOfB = 256, bones = 356;
    std::ostringstream x;
    x << "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
    for (int b = 0; b < bones; ++b) {
        glm::vec3 place(0);
        for (const Rider& r : riders)
            if (r.bone == b) place = r.place;
        x << " Frame B" << b << " { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " << place.x << ',' << place.y
          << ',' << place.z << ",1;; } }\n";
    }
    auto mesh = [&](const char* name, int first, int count, std::vector<Rider> rides) {
        x << " Mesh " << name << " {\n  " << 4 * rides.size() << ";\n";
        for (size_t q = 0; q < rides.size(); ++q)
            x << "  -60;-60;0;, -60;60;0;, 60;60;0;, 60;-60;0;" << (q + 1 < rides.size() ? "," : ";") << "\n";
        x << "  " << rides.size() << ";\n";
        for (size_t q = 0; q < rides.size(); ++q)
            x << "  4;" << 4 * q << ',' << 4 * q + 1 << ',' << 4 * q + 2 << ',' << 4 * q + 3 << ';'
              << (q + 1 < rides.size() ? "," : ";") << "\n";
        x << "  MeshMaterialList {\n   " << rides.size() << ";\n   " << rides.size() << ";\n   ";
        for (size_t q = 0; q < rides.size(); ++q) x << q << (q + 1 < rides.size() ? "," : ";;\n");
        for (const Rider& r : rides) x << "   Material { 0;0;0;1;; 0; 0;0;0;; " << r.emissive << " }\n";
        x << "  }\n  XSkinMeshHeader { 1; 1; " << count << "; }\n";
        for (int b = first; b < first + count; ++b) {
            x << "  SkinWeights { \"B" << b << "\"; ";
            size_t rider = rides.size();
            for (size_t q = 0; q < rides.size(); ++q)
                if (rides[q].bone == b) rider = q;
            if (rider == rides.size()) {
                x << "0; ";
            } else {
                x << "4; " << 4 * rider << ',' << 4 * rider + 1 << ',' << 4 * rider + 2 << ',' << 4 * rider + 3
                  << "; 1,1,1,1; ";
            }
            x << "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
        }
        x << " }\n";
    };
    mesh("A", 0, firstOfB, {riders[0]});
    mesh("B", firstOfB, bones - firstOfB, {riders[1], riders[2]});
    x << "}\n";
    std::ofstream(path.c_str()) << x.str();
    return path;
}

TEST_F(ModelDrawing, EveryBoneOfAModelOfManyBonesPlacesItsVertices)
{
    int model = LoadModel(WriteModelOfManyBones(pixeltest::ScratchDirectory() + "/many_bones.x").c_str());
    ASSERT_GE(model, 0);
    ASSERT_EQ(models::GetData(model)->meshes.size(), 2u);
    Frame frame = Render("many_bones", [&] { ASSERT_EQ(DrawModel(model), 0); });
    struct Expected {
        const char* what;
        bool (*is)(Rgb);
        glm::vec3 place;
    };
    const Expected quads[] = {
        {"the first mesh's last bone", [](Rgb c) { return c.r > 200 && c.g < 30 && c.b < 30; }, {-300, 400, 0}},
        {"a bone across the end of a row", [](Rgb c) { return c.g > 200 && c.r < 30 && c.b < 30; }, {0, 700, 0}},
        {"the last bone, in the second row", [](Rgb c) { return c.b > 200 && c.r < 30 && c.g < 30; }, {300, 400, 0}},
    };
    for (const Expected& quad : quads) {
        SCOPED_TRACE(quad.what);
        Blob blob = FindBlob(frame, quad.is);
        glm::vec2 expected = Project(quad.place);
        ASSERT_GT(blob.count, 400);
        EXPECT_NEAR(blob.x, expected.x, 1.0);
        EXPECT_NEAR(blob.y, expected.y, 1.0);
    }
    // A bone read from the wrong texels would have left its quad where the
    // mesh is, or nowhere.
    glm::vec2 origin = Project({0, 0, 0});
    EXPECT_TRUE(pixeltest::IsBackground(frame.At(int(origin.x), int(origin.y))));
}

}  // namespace
