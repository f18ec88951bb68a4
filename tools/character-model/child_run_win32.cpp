// child_run_win32.cpp: the work in this process (no fork on Windows).
#include "child_run.h"

namespace character_model {

bool RunInChild(const std::function<bool(std::vector<uint8_t>& result, std::string& error)>& work,
                const ChildLimits&, const std::string&, std::vector<uint8_t>& result, std::string& error)
{
    return work(result, error);
}

}  // namespace character_model
