// user_files.h (Windows only): file names and the per-user folder the
// library keeps its files in.
//
// Names are UTF-8 inside the library; Windows' wide-character API takes
// them as UTF-16, so any letter in a user's name or folder works whatever
// the system's code page.
#pragma once

#include <string>

namespace win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// The executable's base name without ".exe" ("character-demo").
std::string ProgramName();

// %LOCALAPPDATA%\<program name>, created when missing: the user's own local
// profile, the same for all of that user's logins. The temporary folder
// when LOCALAPPDATA is unset or cannot be written in. No trailing backslash.
std::string ProgramDataFolder();

}  // namespace win32
