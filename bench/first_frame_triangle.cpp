// first_frame_triangle: the least a program on the same stack does: SDL
// video, a 640x480 window with the platform's GL 3.3 core context (depth 24,
// not multisampled), one shader, one triangle, one swap. bench/first_frame.sh
// and bench/side_by_side.sh compare the demo's start-up with this.
//
// Writes the wall-clock time (ns since the epoch) just after the first swap
// to the file named by its first argument, as the platform's "stamp" script
// action does. With FRAMES, it then draws that many more frames (clear, the
// triangle, swap, flush), paced at 60 a second as the platform paces unless
// PLATFORM_NO_PACING=1, and prints the bare stack's cost of a frame as
// bench/scene_platform does: "first <ns> frame_us <wall> cpu_us <CPU>".
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench_clock.h"

namespace {

const char* const VertexSource =
    "#version 330 core\n"
    "layout(location = 0) in vec2 aPosition;\n"
    "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
const char* const FragmentSource =
    "#version 330 core\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n";

GLuint Compile(GLenum stage, const char* source)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: first_frame_triangle STAMP_FILE [FRAMES]\n");
        return 2;
    }
    const int frames = argc == 3 ? std::atoi(argv[2]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_Window* window = SDL_CreateWindow("triangle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);

    GLuint program = glCreateProgram();
    GLuint vertex = Compile(GL_VERTEX_SHADER, VertexSource), fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    const float triangle[] = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, -0.5f};
    GLuint vertexArray = 0, buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    SDL_GL_SwapWindow(window);
    glFlush();  // the offscreen driver's swap only queues the frame
    long long firstFrame = EpochNanoseconds();
    if (std::FILE* f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%lld\n", firstFrame);
        std::fclose(f);
    }

    if (frames > 0) {
        const bool paced = PacedFrames();
        const auto pacingStart = std::chrono::steady_clock::now();
        long long wallStart = 0, cpuStart = 0;
        for (int i = 0; i < UnmeasuredFrames + frames; ++i) {
            if (i == UnmeasuredFrames) {
                wallStart = SteadyNanoseconds();
                cpuStart = CpuNanoseconds();
            }
            while (SDL_PollEvent(&event)) {
            }
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            if (paced) WaitForFrame(pacingStart, i);
            SDL_GL_SwapWindow(window);
            glFlush();
        }
        long long wall = SteadyNanoseconds() - wallStart, cpu = CpuNanoseconds() - cpuStart;
        std::printf("first %lld frame_us %.1f cpu_us %.1f\n", firstFrame, wall / 1000.0 / frames,
                    cpu / 1000.0 / frames);
    }

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
