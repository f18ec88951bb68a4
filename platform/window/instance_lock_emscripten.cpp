// instance_lock_emscripten.cpp: the single-copy lock in a browser, where it
// means nothing: each page (each tab) is a program of its own with its own
// canvas, and nothing is shared between them to fight over. The one place
// named is nowhere on disk, and the lock in it is always taken; nothing is
// written anywhere.
#include "window/instance_lock.h"
#include "window/instance_lock_backend.h"

namespace window {

std::vector<std::string> LockFilePaths(std::string&) { return {"(this page)"}; }

backend::Attempt backend::TryLock(const std::string&)
{
    Attempt taken;
    taken.handle = 0;
    return taken;
}

void backend::Unlock(intptr_t) {}

}  // namespace window
