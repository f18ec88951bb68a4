// tool_runner.h: runs the real character-model program and reads its report.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
    int status = -1;      // exit status; -1 when it did not exit normally
    std::string output;   // stdout and stderr together
};

// Runs character-model with these arguments (no shell quoting needed for
// paths without a single quote). `shell` runs first in the same shell, to
// set limits for the run ("ulimit -f 64"); the sanitizer build preloads the
// GL driver so the preview's leaks are checked (support.cmake).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& shell = "");

// One line of check's report: "ok", "FAIL" or "note", the rule, what it says.
struct RuleLine {
    std::string mark, rule, says;
};
std::vector<RuleLine> RuleLines(const std::string& output);

// A fresh folder of the test's own under the scratch directory.
std::string MakeFolder(const std::string& name);

}  // namespace tooltest
