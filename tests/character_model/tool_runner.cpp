// tool_runner.cpp: see tool_runner.h.
#include "tool_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "pixel_support.h"

namespace tooltest {

ToolRun RunTool(const std::vector<std::string>& args, const std::string& shell)
{
    // The limits end with a semicolon rather than &&, so the tool still runs when setting one
    // fails.
    std::string command = shell.empty() ? "" : shell + "; ";
#ifdef TOOL_PRELOAD
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's own ASAN_OPTIONS come first and detect_leaks=1 last, since the later setting of
    // an option wins.
    command += "LD_PRELOAD='" TOOL_PRELOAD "' ASAN_OPTIONS='" + std::string(asan ? asan : "") +
               ":detect_leaks=1' LSAN_OPTIONS='print_suppressions=0:suppressions=" TOOL_LEAK_SUPPRESSIONS "' ";
#endif
    // exec puts the tool in the subshell's place, under the limits and ignored signals set there.
    command += "MESA_SHADER_CACHE_DISABLE=true exec '" CHARACTER_MODEL_TOOL "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // The parentheses make the redirection cover the shell's own messages as well as the tool's.
    command = "(" + command + ") 2>&1";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // When a signal ends the tool, the outer shell normally turns that into an exit status of 128
    // plus the signal number, so -1 is left for a shell that did not exit itself.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<RuleLine> RuleLines(const std::string& output)
{
    std::vector<RuleLine> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t gap = line.find("  ");
        const size_t colon = line.find(": ");
        if (gap == std::string::npos || colon == std::string::npos || gap > colon) continue;
        const std::string mark = line.substr(0, gap);
        if (mark != "ok" && mark != "FAIL" && mark != "note") continue;
        // For "ok  size: fine", gap is 2, start 4 and colon 8, giving "size" and "fine"; extra
        // padding after the mark is skipped.
        const size_t start = line.find_first_not_of(' ', gap);
        lines.push_back({mark, line.substr(start, colon - start), line.substr(colon + 2)});
    }
    return lines;
}

std::string MakeFolder(const std::string& name)
{
    const std::string folder = pixeltest::ScratchDirectory() + "/" + name;
    // Using a name twice empties the first folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace tooltest
