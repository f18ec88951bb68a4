// render_gl.cpp: the draw target, camera, clearing and model drawing operations.
//
// State set through the operations (camera, background) is turned into GL
// terms when it is set, so a frame only issues draws. Models are uploaded
// the first time they are drawn and kept in a table parallel to the model
// table; a slot whose serial changed since is uploaded again.
//
// Faces: the .X coordinates are used as they are, and the projection gives
// Direct3D's picture, so a front face (clockwise in the file) is clockwise on
// screen here too. Back faces are culled, as Direct3D does by default: a
// model looks the same as there, holes included where a file's winding is
// reversed.
//
// Size: the program draws a 640x480 picture whatever the drawable's size. It
// is drawn into the picture's rectangle of the drawable (render/core/letterbox.h)
// at the drawable's full resolution, the projection keeping its 4:3 aspect,
// and the bars around it show the background colour (render/gl/frame_target.h
// for both ways a frame reaches the window). A new drawable size makes the
// frame target again.
//
// Materials: diffuse RGBA, specular colour and power, emissive, and a
// texture; vertex colours, where a mesh has them, multiply the diffuse
// colour (alpha included). A mesh without materials draws white. Alpha
// blends over what is already drawn (in draw order, nothing is sorted), and
// fully transparent texels are not drawn at all; materials that cannot be
// see-through are drawn with blending off. Anti-aliasing depends on the
// renderer (render/core/antialiasing.h): frames go into a multisampled
// framebuffer on a GPU and straight into the back buffer on a software
// rasteriser; PresentFrame resolves the first before its swap.
#include "render/gl/gl_api.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Platform.h"
#include "diagnostics/log.h"
#include "diagnostics/report_once.h"
#include "models/model_system.h"
#include "render/core/antialiasing.h"
#include "render/core/camera.h"
#include "render/core/letterbox.h"
#include "render/gl/bone_store.h"
#include "render/gl/frame_target.h"
#include "render/gl/model_gpu.h"
#include "render/gl/renderer.h"
#include "render/gl/shaders.h"
#include "render/gl/textures.h"

namespace {

// The scene's one light, which the program never changes.
const glm::vec3 LightDirection = glm::normalize(glm::vec3(1.0f, -1.0f, 1.0f));
constexpr float Ambient = 0.33f;

struct RenderState {
    bool initialised = false;

    render::Camera camera{};
    glm::mat4 viewProjection{1.0f};
    bool cameraChanged[render::ShadingCount] = {true, true};  // a program's camera uniforms are out of date

    render::FrameTarget frame;
    render::ModelShaders shaders;
    const render::ModelProgram* current = nullptr;  // the program in use
    render::UploadSettings upload{};
    GLuint whiteTexture = 0;
    render::GpuModel models[models::MaxModels];
    bool blending = true;  // GL_BLEND as last set
    // glReleaseShaderCompiler is there to call (render/gl/gl_api.h), and a
    // shader was compiled or a program linked since it was last called.
    bool canReleaseCompiler = false;
    bool compilerInUse = false;
};

RenderState state;

// The picture's aspect, not the drawable's: a resized window shows the same
// picture, larger or smaller.
constexpr float PictureAspect = static_cast<float>(render::PictureWidth) / static_cast<float>(render::PictureHeight);

// Draw into the frame target, in the picture's rectangle.
void UseFrameTarget()
{
    render::BindFrameTarget(state.frame);
    const render::PixelRect viewport = render::ViewportOf(state.frame);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void UpdateViewProjection()
{
    const float aspect = PictureAspect;
    const render::Camera& c = state.camera;
    state.viewProjection = render::PerspectiveFovLH(c.verticalFov, aspect, c.nearZ, c.farZ) *
                           render::LookAtLH(c.position, c.target);
    for (bool& changed : state.cameraChanged) changed = true;
}

// The program of a shading variant in use, its uniforms up to date: the
// scene's light once linked, the camera whenever it changed. nullptr when it
// does not link (said once).
const render::ModelProgram* UseShading(render::Shading shading)
{
    bool linkedNow = false;
    const render::ModelProgram* program = render::ProgramFor(state.shaders, shading, linkedNow);
    if (!program) return nullptr;
    if (program != state.current) {
        glUseProgram(program->program);
        state.current = program;
    }
    if (linkedNow) {
        state.compilerInUse = true;
        glUniform3f(program->lightDirection, LightDirection.x, LightDirection.y, LightDirection.z);
        glUniform3f(program->ambient, Ambient, Ambient, Ambient);
        glUniform1i(program->texture, render::MaterialTextureUnit);
        glUniform1i(program->bones, render::BoneTextureUnit);
    }
    if (state.cameraChanged[shading]) {
        glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, &state.viewProjection[0][0]);
        glUniform3f(program->eye, state.camera.position.x, state.camera.position.y, state.camera.position.z);
        state.cameraChanged[shading] = false;
    }
    return program;
}

// Before a newly uploaded model's first draw: the programs its materials
// use, linked now, and then the driver told compiling is done. Mesa builds
// its GLSL compiler's tables at the first compile (in a start its shader
// cache makes warm, that is most of what compiling costs) and keeps them,
// about 8 MB, until told; told before the draw, the memory the draw's own
// code generation takes reuses theirs. glibc keeps what is freed in its heap
// unless its free pages are given back. A variant first needed by a later
// model takes the compiler up again, once.
void LinkProgramsOf(const render::GpuModel& model)
{
    for (const render::GpuMesh& mesh : model.meshes)
        if (mesh.drawable)
            for (const render::GpuMaterial& material : mesh.materials) UseShading(material.shading);
    if (!state.compilerInUse) return;
    state.compilerInUse = false;
    if (!state.canReleaseCompiler) return;
    glReleaseShaderCompiler();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Refusal key of a model whose pose is not finite.
constexpr int NonFinitePose = INT_MIN + 1;

bool Refuse(const char* operation)
{
    if (state.initialised) return false;
    // A program that keeps drawing after EndPlatform hears it once per operation.
    diagnostics::ReportRefusal({operation}, "%s: the platform is not initialised", operation);
    return true;
}

void DrawMeshes(const render::GpuModel& model)
{
    for (const render::GpuMesh& mesh : model.meshes) {
        if (!mesh.drawable) continue;
        glBindVertexArray(mesh.vertexArray);
        const render::ModelProgram* meshSetFor = nullptr;  // the program given this mesh's bones
        for (const render::MaterialRange& range : mesh.ranges) {
            const render::GpuMaterial& material = mesh.materials[range.material];
            const render::ModelProgram* program = UseShading(material.shading);
            if (!program) continue;
            if (program != meshSetFor) {
                glUniform1i(program->boneBase, static_cast<GLint>(mesh.firstBone * 3));
                glUniform1i(program->influences, mesh.influences);
                meshSetFor = program;
            }
            glUniform4fv(program->diffuse, 1, material.diffuse);
            glUniform3fv(program->specular, 1, material.specular);
            glUniform1f(program->power, material.power);
            glUniform3fv(program->emissive, 1, material.emissive);
            if (material.shading == render::ShadingTextured) glBindTexture(GL_TEXTURE_2D, material.texture);
            if (material.blended != state.blending) {
                if (material.blended)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
                state.blending = material.blended;
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<size_t>(range.firstIndex) * sizeof(uint32_t)));
        }
    }
    glBindVertexArray(0);
}

}  // namespace

namespace render {

bool Init(int drawableWidth, int drawableHeight)
{
    // Still set up from a context that is gone: its GL names mean nothing in
    // this one, so forget them rather than delete them.
    if (state.initialised) state = RenderState();
    if (drawableWidth <= 0 || drawableHeight <= 0) {
        PlatformLog("InitPlatform: the drawable size %dx%d is unusable", drawableWidth, drawableHeight);
        return false;
    }

    if (!CompileModelShaders(state.shaders)) return false;
    state.canReleaseCompiler = CanReleaseShaderCompiler();
    state.compilerInUse = true;
    state.whiteTexture = CreateWhiteTexture();
    state.upload = UploadSettings{MaxBones(), state.whiteTexture};

    glActiveTexture(GL_TEXTURE0 + MaterialTextureUnit);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.blending = true;
    CreateFrameTarget(drawableWidth, drawableHeight, SamplesFor(RendererName(), std::getenv("PLATFORM_TEST_MULTISAMPLE")),
                      state.frame);
    UseFrameTarget();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);  // depth clears to 1, GL's initial value

    state.camera = DefaultCamera();
    state.initialised = true;
    UpdateViewProjection();
    return true;
}

DrawLimits DrawableLimits() { return DriverDrawLimits(); }

void SetDrawableSize(int drawableWidth, int drawableHeight)
{
    if (!state.initialised) return;
    // Minimised, some systems report 0x0: keep the last picture until there
    // is something to draw into again.
    if (drawableWidth <= 0 || drawableHeight <= 0) return;
    if (drawableWidth == state.frame.drawableWidth && drawableHeight == state.frame.drawableHeight) return;
    // A multisampled frame is as large as the picture: made again at the new
    // size, with the samples it has now (none once the driver refused them).
    CreateFrameTarget(drawableWidth, drawableHeight, state.frame.samples, state.frame);
    UseFrameTarget();
}

void Shutdown()
{
    if (!state.initialised) return;
    for (GpuModel& model : state.models) ReleaseModel(model);
    if (state.whiteTexture) glDeleteTextures(1, &state.whiteTexture);
    state.whiteTexture = 0;
    glUseProgram(0);
    state.current = nullptr;
    DestroyModelShaders(state.shaders);
    DestroyFrameTarget(state.frame);
    state.initialised = false;
}

void ResolveFrame()
{
    if (state.initialised) ResolveFrameTarget(state.frame);
}

}  // namespace render

int ReadFramePixels(unsigned char* rgba, int size)
{
    if (Refuse("ReadFramePixels")) return -1;
    constexpr int Row = render::PictureWidth * 4;
    if (!rgba || size < Row * render::PictureHeight) {
        PlatformLog("ReadFramePixels: a buffer of %d bytes cannot hold the %dx%d picture (%d bytes)", rgba ? size : 0,
                    render::PictureWidth, render::PictureHeight, Row * render::PictureHeight);
        return -1;
    }
    render::ResolveFrameTarget(state.frame);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const render::PixelRect& p = state.frame.picture;
    if (p.width == render::PictureWidth && p.height == render::PictureHeight) {
        glReadPixels(p.x, p.y, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // GL reads bottom row first.
        for (int top = 0, bottom = render::PictureHeight - 1; top < bottom; ++top, --bottom)
            for (int i = 0; i < Row; ++i) std::swap(rgba[top * Row + i], rgba[bottom * Row + i]);
    } else {
        // A larger picture (a high-density desktop, full screen): every
        // 640x480th pixel of it, nearest first.
        std::vector<unsigned char> whole(size_t(p.width) * size_t(p.height) * 4);
        glReadPixels(p.x, p.y, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
        for (int y = 0; y < render::PictureHeight; ++y) {
            const int from = p.height - 1 - (y * p.height + p.height / 2) / render::PictureHeight;
            for (int x = 0; x < render::PictureWidth; ++x) {
                const size_t at = (size_t(from) * size_t(p.width) + size_t((x * p.width + p.width / 2) / render::PictureWidth)) * 4;
                for (int k = 0; k < 4; ++k) rgba[y * Row + x * 4 + k] = whole[at + size_t(k)];
            }
        }
    }
    for (int i = 3; i < Row * render::PictureHeight; i += 4) rgba[i] = 255;
    render::BindFrameTarget(state.frame);
    return 0;
}

int SetDrawTarget(int target)
{
    if (Refuse("SetDrawTarget")) return -1;
    if (target != ScreenBackBuffer) {
        PlatformLog("SetDrawTarget: target %d is not a draw target (only the back buffer, %d, is)", target,
                    ScreenBackBuffer);
        return -1;
    }
    UseFrameTarget();
    state.camera = render::DefaultCamera();
    UpdateViewProjection();
    return 0;
}

int SetCameraPositionAndTarget(Vec3 position, Vec3 target)
{
    if (Refuse("SetCameraPositionAndTarget")) return -1;
    glm::vec3 from(position.x, position.y, position.z), to(target.x, target.y, target.z);
    if (!render::IsValidLookAt(from, to)) {
        PlatformLog("SetCameraPositionAndTarget: cannot look from (%g, %g, %g) at (%g, %g, %g): the same point, "
                    "straight up or down, or not finite", position.x, position.y, position.z, target.x, target.y,
                    target.z);
        return -1;
    }
    state.camera.position = from;
    state.camera.target = to;
    UpdateViewProjection();
    return 0;
}

int SetCameraNearFar(float nearDistance, float farDistance)
{
    if (Refuse("SetCameraNearFar")) return -1;
    if (!render::IsValidNearFar(nearDistance, farDistance)) {
        PlatformLog("SetCameraNearFar: near %g and far %g do not satisfy 0 < near < far", nearDistance, farDistance);
        return -1;
    }
    state.camera.nearZ = nearDistance;
    state.camera.farZ = farDistance;
    UpdateViewProjection();
    return 0;
}

int SetBackgroundColor(int red, int green, int blue)
{
    if (Refuse("SetBackgroundColor")) return -1;
    auto channel = [](int value) { return static_cast<float>(value < 0 ? 0 : value > 255 ? 255 : value) / 255.0f; };
    glClearColor(channel(red), channel(green), channel(blue), 1.0f);
    return 0;
}

int ClearDrawTarget()
{
    if (Refuse("ClearDrawTarget")) return -1;
    glDepthMask(GL_TRUE);  // clearing depth obeys the mask
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
}

int DrawModel(int model)
{
    if (Refuse("DrawModel")) return -1;
    const xfile::ModelData* data = models::GetData(model);
    Vec3 rotation{}, position{};
    if (!data || !models::GetPlacement(model, rotation, position)) {
        // A program may draw a failed handle every frame: say so once (and
        // not at all for -1, a failed load that was reported then).
        diagnostics::ReportRefusal({"DrawModel", model}, "DrawModel: model %d is not a loaded model", model);
        return -1;
    }

    render::GpuModel& gpu = state.models[model];
    uint32_t serial = models::GetSerial(model);
    if (gpu.serial != serial) {  // never uploaded (serial 0), or the slot holds another model now
        const std::string* folder = models::GetFolder(model);
        render::UploadModel(model, serial, *data, folder ? *folder : std::string(), state.upload, gpu);
        LinkProgramsOf(gpu);
    }
    if (!gpu.boneTexture) return 0;  // nothing drawable in it

    // Gather the pose of every mesh, placed in the world, and upload it in one go.
    const glm::mat4 world = render::ModelWorld(rotation, position);
    bool finite = true;
    for (size_t m = 0; m < gpu.meshes.size(); ++m) {
        render::GpuMesh& mesh = gpu.meshes[m];
        if (!mesh.drawable) continue;
        int count = 0;
        const Matrix* matrices = models::GetMeshMatrices(model, static_cast<int>(m), count);
        if (count > mesh.matrixCount) count = mesh.matrixCount;
        for (int i = 0; i < count; ++i) {
            glm::mat4 placed = world * render::ToColumnVector(matrices[i]);
            render::BoneRows& bone = gpu.boneStaging[mesh.firstBone + static_cast<size_t>(i)];
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column) {
                    float v = placed[column][row];
                    bone.rows[row][column] = v;
                    finite = finite && std::isfinite(v);
                }
        }
    }
    if (!finite) {
        // A huge key or matrix that overflowed, or a placement that is not a
        // number: the GPU would draw nothing, or garbage. Not drawn, said once.
        if (diagnostics::FirstRefusal("DrawModel", model, NonFinitePose)) {
            const char* frame = models::NonFiniteFrame(model);
            if (frame)
                PlatformLog("DrawModel: model %d (%s): the pose is not finite from frame '%s' on at the attached "
                            "animations' times; not drawn while it stays so",
                            model, models::GetName(model), frame);
            else
                PlatformLog("DrawModel: model %d (%s): its rotation or position is not finite; not drawn while it "
                            "stays so",
                            model, models::GetName(model));
        }
        return -1;
    }
    render::UploadBones(gpu);
    DrawMeshes(gpu);
    return 0;
}
