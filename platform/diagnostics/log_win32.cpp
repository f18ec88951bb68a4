// log_win32.cpp: diagnostics on Windows. A GUI program's stderr usually goes
// nowhere, so each line is written to stderr (seen when it is redirected or
// under a console) and also appended to
// %LOCALAPPDATA%\<program>\<program>.log, where a user can always find it.
// A failed start is shown in a message box when stderr goes nowhere: a user
// who double-clicked must learn why no window opened.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/log.h"
#include "diagnostics/log_backend.h"
#include "win32/user_files.h"

namespace {

// Past this size a line starts the file afresh instead of appending.
constexpr LONGLONG LogFileLimitBytes = 1 << 20;

std::string logFilePath;
char lastLine[1024] = "";

// The file is opened for each line and closed again: diagnostics are rare
// (a refusal is reported once), and no handle is held that would keep the
// user (or a test) from moving or deleting the file or its folder.
void AppendToLogFile(const char* text, DWORD length)
{
    // Found again each time: the folder may have been removed meanwhile.
    logFilePath = win32::ProgramDataFolder() + "\\" + win32::ProgramName() + ".log";
    std::wstring path = win32::Widen(logFilePath);
    // Shared, so two copies (one refused) both add their lines.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, sharing, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    LARGE_INTEGER size;
    if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size) && size.QuadPart > LogFileLimitBytes) {
        CloseHandle(file);
        file = CreateFileW(path.c_str(), GENERIC_WRITE, sharing, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, length, &written, nullptr);
    CloseHandle(file);
}

bool StderrGoesSomewhere()
{
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void diagnostics::backend::WriteLine(const char* line)
{
    std::snprintf(lastLine, sizeof lastLine, "%s", line);
    std::fprintf(stderr, "platform: %s\n", line);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamped[1200];
    int length = std::snprintf(stamped, sizeof stamped, "%04u-%02u-%02u %02u:%02u:%02u pid %lu platform: %s\r\n",
                               now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                               static_cast<unsigned long>(GetCurrentProcessId()), line);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof stamped)) length = static_cast<int>(sizeof stamped) - 1;
    AppendToLogFile(stamped, static_cast<DWORD>(length));
}

void PlatformShowStartupFailure(const char* title)
{
    if (StderrGoesSomewhere() || lastLine[0] == '\0') return;
    std::string text = lastLine;
    if (!logFilePath.empty()) text += "\n\nThis is also written in " + logFilePath + ".";
    MessageBoxW(nullptr, win32::Widen(text).c_str(), win32::Widen(title).c_str(), MB_OK | MB_ICONERROR);
}
