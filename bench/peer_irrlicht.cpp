// peer_irrlicht: the peer engine's side of bench/side_by_side.sh. Irrlicht
// (Debian's libirrlicht-dev, its OpenGL driver and skinned-mesh scene node)
// draws a .X model in the scene the platform benchmarks draw: 640x480, no
// anti-aliasing, grey background, one white directional light along
// (1, -1, 1) with ambient 0.33, the same camera, and one animation set
// stepped by a fixed number of ticks per frame.
//
// Irrlicht puts every animation set of a .X file on one timeline, one set
// after another; FIRST and LAST are the frames of the set to play on it
// (bench/side_by_side.sh works them out from the set lengths).
//
// Usage: peer_irrlicht MODEL FIRST LAST STEP EYE_X EYE_Y EYE_Z AT_X AT_Y AT_Z NEAR FAR FRAMES
// Prints one line: "first <ns since the epoch, after the first frame's swap> frame_us <wall per frame>
// cpu_us <process CPU per frame>" over FRAMES frames after a few unmeasured ones; with
// --frames-only it prints the timeline's length and stops. Paced at 60 frames a second, as the
// platform paces, unless PLATFORM_NO_PACING=1.
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "bench_clock.h"

using namespace irr;

int main(int argc, char** argv)
{
    bool framesOnly = argc > 1 && std::strcmp(argv[1], "--frames-only") == 0;
    if (framesOnly) {
        --argc;
        ++argv;
    }
    if (argc != 14 && !(framesOnly && argc >= 2)) {
        std::fprintf(stderr, "usage: peer_irrlicht [--frames-only] MODEL FIRST LAST STEP EYE_X EYE_Y EYE_Z AT_X AT_Y AT_Z NEAR FAR FRAMES\n");
        return 2;
    }
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_OPENGL;
    parameters.WindowSize = core::dimension2d<u32>(640, 480);
    parameters.Bits = 32;
    parameters.ZBufferBits = 24;
    parameters.AntiAlias = 0;
    parameters.Vsync = false;
    parameters.Doublebuffer = true;
    IrrlichtDevice* device = createDeviceEx(parameters);
    if (!device) return 1;
    device->getLogger()->setLogLevel(ELL_ERROR);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* scene = device->getSceneManager();

    scene::IAnimatedMesh* mesh = scene->getMesh(argv[1]);
    if (!mesh) {
        std::fprintf(stderr, "peer_irrlicht: cannot load %s\n", argv[1]);
        device->drop();
        return 1;
    }
    if (framesOnly) {
        std::printf("frames %u\n", mesh->getFrameCount());
        device->drop();
        return 0;
    }
    const float first = std::atof(argv[2]), last = std::atof(argv[3]), step = std::atof(argv[4]);
    const core::vector3df eye(std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]));
    const core::vector3df at(std::atof(argv[8]), std::atof(argv[9]), std::atof(argv[10]));
    const float nearZ = std::atof(argv[11]), farZ = std::atof(argv[12]);
    const int frames = std::atoi(argv[13]);

    scene::IAnimatedMeshSceneNode* node = scene->addAnimatedMeshSceneNode(mesh);
    node->setAnimationSpeed(0);  // the loop below sets the frame itself
    node->setFrameLoop(static_cast<s32>(first), static_cast<s32>(last));
    node->setMaterialFlag(video::EMF_LIGHTING, true);
    node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);

    scene->setAmbientLight(video::SColorf(0.33f, 0.33f, 0.33f));
    scene::ILightSceneNode* light = scene->addLightSceneNode(nullptr, core::vector3df(0, 0, 0),
                                                              video::SColorf(1.0f, 1.0f, 1.0f), 10000.0f);
    video::SLight& data = light->getLightData();
    data.Type = video::ELT_DIRECTIONAL;
    data.SpecularColor = video::SColorf(1.0f, 1.0f, 1.0f);
    data.AmbientColor = video::SColorf(0.0f, 0.0f, 0.0f);
    light->setRotation(core::vector3df(1.0f, -1.0f, 1.0f).getHorizontalAngle());

    scene::ICameraSceneNode* camera = scene->addCameraSceneNode(nullptr, eye, at);
    camera->setFOV(core::PI / 3.0f);
    camera->setAspectRatio(640.0f / 480.0f);
    camera->setNearValue(nearZ);
    camera->setFarValue(farZ);

    const bool paced = PacedFrames();
    const auto pacingStart = std::chrono::steady_clock::now();
    const video::SColor grey(255, 128, 128, 128);
    float frame = first;
    long long firstFrame = 0, wallStart = 0, cpuStart = 0;
    for (int i = 0; i < UnmeasuredFrames + frames && device->run(); ++i) {
        if (i == UnmeasuredFrames) {
            wallStart = SteadyNanoseconds();
            cpuStart = CpuNanoseconds();
        }
        driver->beginScene(true, true, grey);
        node->setCurrentFrame(frame);
        scene->drawAll();
        if (paced) WaitForFrame(pacingStart, i);
        driver->endScene();  // glFlush, then the swap
        if (i == 0) firstFrame = EpochNanoseconds();
        frame += step;
        if (frame >= last) frame -= last - first;
    }
    long long wall = SteadyNanoseconds() - wallStart, cpu = CpuNanoseconds() - cpuStart;
    std::printf("first %lld frame_us %.1f cpu_us %.1f\n", firstFrame, wall / 1000.0 / frames, cpu / 1000.0 / frames);
    device->drop();
    return 0;
}
