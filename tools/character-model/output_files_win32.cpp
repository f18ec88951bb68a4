// output_files_win32.cpp: a whole file written beside its name, flushed, then moved over it.
#include <windows.h>

#include <filesystem>

#include "output_files.h"

namespace character_model {

namespace {

// Writes a whole file on Windows by way of a new file in the target's folder, which is flushed,
// closed and then moved over the target. The first error is kept in `failure`, which skips the
// remaining writing, flushing and moving and leads to the cleanup and a message worded by Reason.
// The handle is closed in either case, because it was opened without sharing and would block both
// the move and the deletion.
std::string Reason(DWORD code)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string reason = text;
    // System messages end in a full stop and a line break, which would split the one-line error.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::filesystem::path target = std::filesystem::u8path(path);
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails when the name exists, so a file left by another run is not overwritten and
    // the next number is tried, up to 100 names. Other errors end the loop at once, since a new
    // number would not cure them.
    for (unsigned n = 0; file == INVALID_HANDLE_VALUE && n < 100; ++n) {
        temporary = target.parent_path().wstring();
        if (!temporary.empty()) temporary += L'\\';
        temporary += L"." + target.filename().wstring() + L".part-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(n);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = path + ": cannot create a file in its folder (" + Reason(GetLastError()) + ")";
        return false;
    }
    DWORD failure = 0;
    for (size_t done = 0; !failure && done < bytes.size();) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // needs three full writes.
        const DWORD chunk = DWORD(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        DWORD written = 0;
        // A write of zero bytes counts as a failure, or the loop would not end. ERROR_WRITE_FAULT
        // fills in when no code is set, because 0 in `failure` means success.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            failure = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    if (!failure && !FlushFileBuffers(file)) failure = GetLastError();
    if (!CloseHandle(file) && !failure) failure = GetLastError();
    if (!failure && !MoveFileExW(temporary.c_str(), target.wstring().c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = GetLastError();
    if (failure) {
        DeleteFileW(temporary.c_str());
        error = path + ": could not be written (" + Reason(failure) + "); " +
                (GetFileAttributesW(target.wstring().c_str()) != INVALID_FILE_ATTRIBUTES
                     ? "the file there is left as it was"
                     : "nothing was written");
        return false;
    }
    return true;
}

}  // namespace character_model
