// user_files_win32.cpp: see user_files.h.
#include "win32/user_files.h"

#include <windows.h>

#include <vector>

namespace win32 {

std::wstring Widen(const std::string& utf8)
{
    // An empty string returns early because MultiByteToWideChar treats a zero input length as an
    // error.
    if (utf8.empty()) return std::wstring();
    // The first call only measures. With an explicit byte count no terminator is counted, so "é"
    // (2 bytes) gives length 1.
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string Narrow(const std::wstring& utf16)
{
    if (utf16.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), &narrow[0], length, nullptr,
                        nullptr);
    return narrow;
}

std::string ProgramName()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "platform-program";
        // A path that doesn't fit is cut and the returned length equals the buffer size, so only a
        // smaller length proves the path whole; otherwise the buffer doubles, 260 to 520 and on.
        if (length < path.size()) {
            std::wstring full(path.data(), length);
            size_t slash = full.find_last_of(L"\\/");
            std::wstring name = slash == std::wstring::npos ? full : full.substr(slash + 1);
            size_t dot = name.rfind(L'.');
            // Only the last extension goes: "a.b.exe" becomes "a.b". A name whose sole dot comes
            // first is kept whole.
            if (dot != std::wstring::npos && dot > 0) name.resize(dot);
            return name.empty() ? "platform-program" : Narrow(name);
        }
        path.resize(path.size() * 2);  // a long path (\\?\ names reach 32767 characters)
    }
}

namespace {

std::wstring Variable(const wchar_t* name)
{
    DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return std::wstring();
    std::wstring value(length, L'\0');
    // The measuring call counts the terminator, this one doesn't: for "C:\T" 5, then 4, so the
    // resize drops the trailing null.
    length = GetEnvironmentVariableW(name, &value[0], length);
    value.resize(length);
    return value;
}

bool MakeFolder(const std::wstring& folder)
{
    // Creation also fails when the folder already exists, so an existing directory counts as
    // success, but a plain file of that name does not.
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at three characters so that "C:\" keeps its slash; "C:" alone would mean the drive's
// current directory.
std::wstring WithoutTrailingSlash(std::wstring folder)
{
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

}  // namespace

std::string ProgramDataFolder()
{
    std::wstring name = Widen(ProgramName());
    std::wstring local = WithoutTrailingSlash(Variable(L"LOCALAPPDATA"));
    // Without the empty check, an unset variable would give "\name", a folder at the current
    // drive's root.
    if (!local.empty() && MakeFolder(local + L"\\" + name)) return Narrow(local + L"\\" + name);
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring fallback = WithoutTrailingSlash(std::wstring(temp, length));
    if (MakeFolder(fallback + L"\\" + name)) return Narrow(fallback + L"\\" + name);
    // Last resort: the temporary folder itself, shared with other programs.
    return Narrow(fallback);
}

}  // namespace win32
