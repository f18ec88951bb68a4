// test_script.cpp: see test_script.h.
#include "testscript/test_script.h"

#include <SDL.h>
// The GL the renderer draws with (render/gl/gl_api.h), for reading its frames back.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <stb_image_write.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/log.h"
#include "files/regular_file.h"

namespace testscript {
namespace {

enum class ActionKind { KeyDown, KeyUp, Capture, Stamp, Close };

struct Action {
    long frame;
    ActionKind kind;
    SDL_Scancode key;
    std::string file;
};

struct KeyName {
    const char* name;
    SDL_Scancode code;
};

const KeyName KeyNames[] = {
    {"Up", SDL_SCANCODE_UP},   {"Down", SDL_SCANCODE_DOWN}, {"Left", SDL_SCANCODE_LEFT},
    {"Right", SDL_SCANCODE_RIGHT}, {"KP2", SDL_SCANCODE_KP_2}, {"KP4", SDL_SCANCODE_KP_4},
    {"KP6", SDL_SCANCODE_KP_6}, {"KP8", SDL_SCANCODE_KP_8},
};

std::vector<Action> actions;  // sorted by frame, as written
size_t nextEvent = 0;         // first key/close action not yet pushed
size_t nextCapture = 0;       // first capture action not yet written
size_t nextStamp = 0;         // first stamp action not yet written
long messageCalls = 0;        // ProcessMessages calls so far
long presents = 0;            // PresentFrame calls so far
std::vector<unsigned char> pixels;

// Far beyond any test's script (100,000 frames of soak take 2 MB).
constexpr long long MaxScriptSize = 64LL << 20;

// The script's text, read under the library's rules for the files it reads:
// a regular file (a named pipe is not waited on), of a bounded size.
bool ReadScript(const std::string& path, std::string& text)
{
    long long size = 0;
    std::string why;
    std::FILE* file = files::OpenRegularFile(path.c_str(), size, why);
    if (file && size > MaxScriptSize) why = "larger than 64 MiB, too large for a test script";
    if (file && why.empty()) {
        text.resize(static_cast<size_t>(size));
        text.resize(std::fread(&text[0], 1, text.size(), file));
        if (std::ferror(file)) why = std::string("cannot read the file (") + std::strerror(errno) + ")";
    }
    if (file) std::fclose(file);
    if (why.empty()) return true;
    PlatformLog("test script %s: %s", path.c_str(), why.c_str());
    return false;
}

// Writes `write`'s output to `path` under the library's rules for the files
// it writes (a regular file; a named pipe or a device is refused without
// waiting), saying once per file what went wrong.
template <typename Write>
void WriteTestFile(const char* what, const std::string& path, Write write)
{
    std::string why;
    std::FILE* file = files::CreateRegularFile(path.c_str(), why);
    if (file) {
        errno = 0;
        bool written = write(file) && std::fflush(file) == 0 && !std::ferror(file);
        int error = errno;
        if (std::fclose(file) != 0 && written) error = errno, written = false;
        if (!written) why = error ? std::strerror(error) : "the data could not be written whole";
    }
    if (!why.empty()) PlatformLog("test script: cannot write %s %s: %s", what, path.c_str(), why.c_str());
}

void WriteToFile(void* context, void* data, int size)
{
    std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
}

bool Parse(const std::string& path)
{
    std::string text;
    if (!ReadScript(path, text)) return false;
    std::istringstream in(text);
    std::string line;
    long lineNumber = 0, lastFrame = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string verb, argument;
        Action action{};
        if (!(words >> action.frame)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            PlatformLog("test script %s: line %ld: expected a frame number", path.c_str(), lineNumber);
            return false;
        }
        words >> verb >> argument;
        bool known = false;  // a verb with the argument it needs
        if (verb == "keydown" || verb == "keyup") {
            action.kind = verb == "keydown" ? ActionKind::KeyDown : ActionKind::KeyUp;
            for (const KeyName& k : KeyNames)
                if (argument == k.name) action.key = k.code, known = true;
        } else if (verb == "capture" || verb == "stamp") {
            action.kind = verb == "capture" ? ActionKind::Capture : ActionKind::Stamp;
            action.file = argument;
            known = !argument.empty();
        } else if (verb == "close") {
            action.kind = ActionKind::Close;
            known = true;
        }
        if (!known || action.frame < lastFrame) {
            PlatformLog("test script %s: line %ld: expected '<frame, not decreasing> keydown|keyup KEY | capture FILE | stamp FILE | close'",
                        path.c_str(), lineNumber);
            return false;
        }
        lastFrame = action.frame;
        actions.push_back(action);
    }
    return true;
}

}  // namespace

bool Load()
{
    Unload();
    const char* path = std::getenv("PLATFORM_TEST_SCRIPT");
    if (!path || !*path) return true;
    if (Parse(path)) return true;
    Unload();
    return false;
}

void BeforeProcessMessages()
{
    for (; nextEvent < actions.size() && actions[nextEvent].frame <= messageCalls; ++nextEvent) {
        const Action& a = actions[nextEvent];
        SDL_Event event{};
        if (a.kind == ActionKind::Close) {
            event.type = SDL_QUIT;
        } else if (a.kind == ActionKind::KeyDown || a.kind == ActionKind::KeyUp) {
            event.type = a.kind == ActionKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.state = a.kind == ActionKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = a.key;
            event.key.keysym.sym = SDL_GetKeyFromScancode(a.key);
        } else {
            continue;  // captures and stamps are written at present time
        }
        SDL_PushEvent(&event);
    }
    ++messageCalls;
}

void BeforePresent(int width, int height)
{
    // The frame drawn after ProcessMessages call N is present number N.
    for (; nextCapture < actions.size(); ++nextCapture) {
        const Action& a = actions[nextCapture];
        if (a.kind != ActionKind::Capture) continue;
        if (a.frame > presents) break;
        if (a.frame < presents) continue;  // that frame was never drawn
        pixels.resize(size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        stbi_flip_vertically_on_write(1);
        WriteTestFile("capture", a.file, [&](std::FILE* file) {
            return stbi_write_png_to_func(WriteToFile, file, width, height, 4, pixels.data(), width * 4) != 0;
        });
    }
}

void AfterPresent()
{
    for (; nextStamp < actions.size(); ++nextStamp) {
        const Action& a = actions[nextStamp];
        if (a.kind != ActionKind::Stamp) continue;
        if (a.frame > presents) break;
        if (a.frame < presents) continue;
        auto now = std::chrono::system_clock::now().time_since_epoch();
        WriteTestFile("stamp", a.file, [&](std::FILE* file) {
            return std::fprintf(file, "%lld\n",
                                (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) > 0;
        });
    }
    ++presents;
}

void Unload()
{
    actions.clear();
    pixels.clear();
    nextEvent = nextCapture = nextStamp = 0;
    messageCalls = presents = 0;
}

}  // namespace testscript
