// instance_lock_win32.cpp: the single-copy lock on Windows, the lock file
// opened without sharing writes (see instance_lock.h).
#include "window/instance_lock.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "win32/user_files.h"
#include "window/instance_lock_backend.h"

namespace window {
namespace {

std::string SystemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "system error " + std::to_string(error);
    return win32::Narrow(message);
}

// Who holds the lock, as its holder wrote it; 0 when unknown. The holder
// shares reading, so this open succeeds while it runs.
long HolderPid(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char text[32] = {};
    DWORD length = 0;
    BOOL read = ReadFile(file, text, sizeof text - 1, &length, nullptr);
    CloseHandle(file);
    if (!read || length == 0) return 0;
    return std::strtol(text, nullptr, 10);
}

}  // namespace

std::vector<std::string> LockFilePaths(std::string& problems)
{
    problems.clear();
    return {win32::ProgramDataFolder() + "\\" + win32::ProgramName() + ".lock"};
}

backend::Attempt backend::TryLock(const std::string& path)
{
    Attempt attempt;
    std::wstring widePath = win32::Widen(path);
    // Others may read (the pid) but neither write nor open it for writing:
    // that refusal is the lock. The handle is not inherited by children.
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            attempt.heldByAnother = true;
            attempt.holder = HolderPid(widePath);
        } else {
            attempt.error = "cannot open " + path + ": " + SystemMessage(error);
        }
        return attempt;
    }
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%lu\r\n", static_cast<unsigned long>(GetCurrentProcessId()));
    // The pid is only for the diagnostic of a refused copy; the lock holds without it.
    DWORD written = 0;
    if (SetEndOfFile(file)) WriteFile(file, pid, static_cast<DWORD>(length), &written, nullptr);
    attempt.handle = reinterpret_cast<intptr_t>(file);
    return attempt;
}

void backend::Unlock(intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace window
