// Camera and placement maths against Direct3D's own formulas, written out
// here as row-vector matrices (v' = v * M).
#include <gtest/gtest.h>

#include <cmath>

#include "render/core/camera.h"

namespace {

// Indexed m[row][column], with a translation in the last row, where a row vector's w picks it up.
struct RowMatrix {
    float m[4][4];
};

struct Vec4 {
    float x, y, z, w;
};

// Computes v * a, each result component being the vector times one column. Times(Times(p, A), B)
// therefore applies A first and B second, and (0, 0, 0, 1) returns the bottom row.
Vec4 Times(Vec4 v, const RowMatrix& a)
{
    float in[4] = {v.x, v.y, v.z, v.w}, out[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c] += in[r] * a.m[r][c];
    return {out[0], out[1], out[2], out[3]};
}

// Divides by the length, so a zero vector must not be passed in.
glm::vec3 Normalize(glm::vec3 v) { return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
glm::vec3 Cross(glm::vec3 a, glm::vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(glm::vec3 a, glm::vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// D3DXMatrixLookAtLH with up (0, 1, 0).
RowMatrix D3DLookAtLH(glm::vec3 eye, glm::vec3 at)
{
    // The forward axis runs from the eye to the target, so points in front of the camera get a
    // positive view z.
    glm::vec3 z = Normalize(at - eye);
    // Up cross forward gives right in a left-handed system: (0,1,0) x (0,0,1) = (1,0,0). It
    // vanishes when the view runs along Y, so the views tested here must not.
    glm::vec3 x = Normalize(Cross(glm::vec3(0, 1, 0), z));
    glm::vec3 y = Cross(z, x);
    // The axes are the columns, so a row vector times this matrix gives its dot product with each
    // of them; the bottom row moves the eye to the origin.
    return {{{x.x, y.x, z.x, 0},
             {x.y, y.y, z.y, 0},
             {x.z, y.z, z.z, 0},
             {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

// D3DXMatrixPerspectiveFovLH.
RowMatrix D3DPerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    // For 60 degrees this is 1 / tan 30 = 1.732, and an aspect of 4:3 then gives an xScale of
    // 1.299.
    float yScale = 1.0f / std::tan(fovY / 2);
    float xScale = yScale / aspect;
    // The 1 in the third row copies view z into w. At z = zn the two depth terms cancel to 0; at z
    // = zf the depth equals zf, which is also w, so the division gives 1.
    return {{{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}}};
}

// Multiplies with the vector on the right, as GLSL does, which makes the result comparable with
// Times on a row-vector matrix.
Vec4 ThroughGlm(const glm::mat4& m, Vec4 v)
{
    glm::vec4 r = m * glm::vec4(v.x, v.y, v.z, v.w);
    return {r.x, r.y, r.z, r.w};
}

const float Pi = 3.14159265358979f;

const glm::vec3 DemoEye(0, 1200, -2000), DemoTarget(0, 400, 0);

TEST(CameraMaths, LookAtAndPerspectiveGiveDirect3DsClipCoordinates)
{
    struct View {
        glm::vec3 eye, target;
        float fov, aspect, zn, zf;
    };
    const View views[] = {
        {DemoEye, DemoTarget, Pi / 3, 640.0f / 480.0f, 16, 5000},
        {{300, -50, 40}, {-20, 10, 900}, Pi / 4, 16.0f / 9.0f, 0.5f, 100},
        {{-7, 3, 2}, {1, 0, -4}, Pi / 2, 1.0f, 1, 1000},  // looking toward -Z
    };
    const Vec4 points[] = {{0, 0, 0, 1}, {100, 50, 300, 1}, {-250, 400, 10, 1}, {3, -2, 1, 1}};
    for (const View& view : views) {
        RowMatrix d3dView = D3DLookAtLH(view.eye, view.target);
        RowMatrix d3dProjection = D3DPerspectiveFovLH(view.fov, view.aspect, view.zn, view.zf);
        // Projection stands on the left because column vectors meet the rightmost matrix first;
        // the Direct3D side below applies the view first as well.
        glm::mat4 ours = render::PerspectiveFovLH(view.fov, view.aspect, view.zn, view.zf) *
                         render::LookAtLH(view.eye, view.target);
        for (Vec4 p : points) {
            Vec4 d3d = Times(Times(p, d3dView), d3dProjection);
            Vec4 gl = ThroughGlm(ours, p);
            // Clip coordinates grow with the distance from the camera, and float rounding with
            // them, so the tolerance is scaled by w. The added 1 keeps it above zero where w is
            // near 0.
            float tolerance = 1e-4f * (std::fabs(d3d.w) + 1.0f);
            EXPECT_NEAR(gl.x, d3d.x, tolerance);
            EXPECT_NEAR(gl.y, d3d.y, tolerance);
            EXPECT_NEAR(gl.w, d3d.w, tolerance);
            // Same depth, expressed in OpenGL's [-w, w] instead of [0, w].
            EXPECT_NEAR(gl.z, 2 * d3d.z - d3d.w, tolerance * 4);
        }
    }
}

TEST(CameraMaths, NearAndFarLandOnTheDepthRangeEnds)
{
    glm::mat4 projection = render::PerspectiveFovLH(Pi / 3, 4.0f / 3.0f, 16, 5000);
    // Given directly in view space, on the axis and with no view matrix, so z alone decides the
    // depth.
    glm::vec4 nearPoint = projection * glm::vec4(0, 0, 16, 1);
    glm::vec4 farPoint = projection * glm::vec4(0, 0, 5000, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

TEST(CameraMaths, ScreenDirectionsAreDirect3Ds)
{
    glm::mat4 viewProjection = render::PerspectiveFovLH(Pi / 3, 4.0f / 3.0f, 16, 5000) *
                               render::LookAtLH(DemoEye, DemoTarget);
    // Divides by w, which takes clip coordinates to the -1 to 1 range of the screen.
    auto ndc = [&](glm::vec3 p) {
        glm::vec4 c = viewProjection * glm::vec4(p, 1);
        return glm::vec3(c) / c.w;
    };
    glm::vec3 centre = ndc(DemoTarget);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    // The target is about 2154 units away, so 100 units to the side come to 100 * 1.299 / 2154,
    // about 0.06, just above the limit.
    EXPECT_GT(ndc(DemoTarget + glm::vec3(100, 0, 0)).x, 0.05f);   // +X is right
    EXPECT_GT(ndc(DemoTarget + glm::vec3(0, 100, 0)).y, 0.05f);   // +Y is up
    EXPECT_GT(ndc(DemoTarget + glm::vec3(0, 0, 500)).z, centre.z);  // +Z is farther
    // The 60 degree field spans the height: a point 30 degrees above the view axis is at the top edge.
    glm::vec3 axis = Normalize(DemoTarget - DemoEye);
    // The camera looks downward, so world up is not perpendicular to the axis; the two cross
    // products give the up direction of the picture.
    glm::vec3 up = Cross(axis, Normalize(Cross(glm::vec3(0, 1, 0), axis)));
    // The distance of 1000 cancels in the division: y is 1.732 * tan 30 = 1 for any point in this
    // direction.
    glm::vec3 topEdge = DemoEye + 1000.0f * (axis * std::cos(Pi / 6) + up * std::sin(Pi / 6));
    EXPECT_NEAR(ndc(topEdge).y, 1.0f, 1e-4f);
}

TEST(CameraMaths, DefaultsAreSixtyDegreesAndAUsableView)
{
    render::Camera camera = render::DefaultCamera();
    EXPECT_NEAR(camera.verticalFov, Pi / 3, 1e-6f);
    EXPECT_TRUE(render::IsValidLookAt(camera.position, camera.target));
    EXPECT_TRUE(render::IsValidNearFar(camera.nearZ, camera.farZ));
}

TEST(CameraMaths, RefusesDegenerateViews)
{
    const float inf = INFINITY, nan = NAN;
    EXPECT_FALSE(render::IsValidLookAt({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(render::IsValidLookAt({0, 10, 0}, {0, 0, 0}));  // straight down: no sideways axis
    EXPECT_FALSE(render::IsValidLookAt({0, 0, 0}, {0, 5, 0}));
    EXPECT_FALSE(render::IsValidLookAt({0, 0, nan}, {0, 0, 1}));
    EXPECT_FALSE(render::IsValidLookAt({0, 0, 0}, {inf, 0, 1}));
    // A view that is almost vertical still has a sideways axis, so only the exactly vertical one
    // is refused.
    EXPECT_TRUE(render::IsValidLookAt({0, 10, 0}, {0, 0, 0.01f}));

    // A valid pair is finite, with near above zero and far strictly beyond near; the refusals
    // below each break one of these.
    EXPECT_TRUE(render::IsValidNearFar(16, 5000));
    EXPECT_FALSE(render::IsValidNearFar(0, 5000));
    EXPECT_FALSE(render::IsValidNearFar(-1, 5000));
    EXPECT_FALSE(render::IsValidNearFar(10, 10));
    EXPECT_FALSE(render::IsValidNearFar(10, 5));
    EXPECT_FALSE(render::IsValidNearFar(nan, 5));
    EXPECT_FALSE(render::IsValidNearFar(1, inf));
}

TEST(ModelPlacement, FacingTurnsTheFrontToMinusSinMinusCos)
{
    for (float degrees : {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, -135.0f, -90.0f, -45.0f}) {
        float t = degrees / 180.0f * Pi;
        // The model's front is -Z. With w = 0 it is a direction, so a translation cannot affect
        // it. At 90 degrees it becomes (-1, 0, 0).
        glm::vec4 front = render::ModelWorld({0, t, 0}, {0, 0, 0}) * glm::vec4(0, 0, -1, 0);
        EXPECT_NEAR(front.x, -std::sin(t), 1e-6f) << degrees;
        EXPECT_NEAR(front.y, 0.0f, 1e-6f) << degrees;
        EXPECT_NEAR(front.z, -std::cos(t), 1e-6f) << degrees;
    }
}

TEST(ModelPlacement, RotatesAboutXThenYThenZAndThenTranslates)
{
    // Three different angles, none of them a quarter turn, so that a wrong order or sign changes
    // the result.
    float x = 0.3f, y = -1.1f, z = 2.0f;
    RowMatrix rx = {{{1, 0, 0, 0}, {0, std::cos(x), std::sin(x), 0}, {0, -std::sin(x), std::cos(x), 0}, {0, 0, 0, 1}}};
    RowMatrix ry = {{{std::cos(y), 0, -std::sin(y), 0}, {0, 1, 0, 0}, {std::sin(y), 0, std::cos(y), 0}, {0, 0, 0, 1}}};
    RowMatrix rz = {{{std::cos(z), std::sin(z), 0, 0}, {-std::sin(z), std::cos(z), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    glm::mat4 world = render::ModelWorld({x, y, z}, {10, -20, 30});
    for (Vec4 p : {Vec4{1, 0, 0, 1}, Vec4{0, 2, 0, 1}, Vec4{-3, 1, 5, 1}}) {
        // The innermost product acts first: X, then Y, then Z. The translation is added in the
        // checks below, after the rotation, so it is not itself rotated.
        Vec4 expected = Times(Times(Times(p, rx), ry), rz);
        Vec4 got = ThroughGlm(world, p);
        EXPECT_NEAR(got.x, expected.x + 10, 1e-5f);
        EXPECT_NEAR(got.y, expected.y - 20, 1e-5f);
        EXPECT_NEAR(got.z, expected.z + 30, 1e-5f);
        EXPECT_NEAR(got.w, 1.0f, 1e-6f);
    }
}

TEST(ModelPlacement, RowVectorMatrixBecomesTheSameTransform)
{
    Matrix row = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}};  // turn, scale z, translate
    RowMatrix same;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) same.m[r][c] = row.m[r][c];
    // By hand: x = -2 + 5 = 3, y = 1 + 6 = 7, z = 3 * 2 + 7 = 13. A transposed matrix would lose
    // the translation.
    Vec4 p = {1, 2, 3, 1};
    Vec4 expected = Times(p, same);
    Vec4 got = ThroughGlm(render::ToColumnVector(row), p);
    EXPECT_FLOAT_EQ(got.x, expected.x);
    EXPECT_FLOAT_EQ(got.y, expected.y);
    EXPECT_FLOAT_EQ(got.z, expected.z);
}

}  // namespace
