// output_files.cpp: claiming the names beside an output (the writing itself
// is output_files_posix.cpp or output_files_win32.cpp).
#include "output_files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/regular_file.h"
#include "subcommands.h"

namespace character_model {

namespace {

namespace fs = std::filesystem;

// The base name of `wanted`, with characters no file name may hold replaced;
// "texture" when nothing usable is left.
std::string SafeName(const std::string& wanted)
{
    std::string name = wanted;
    const size_t slash = name.find_last_of("/\\");
    // Both kinds of slash cut on every platform, so "../skin.png" and "maps\skin.png" both become
    // "skin.png"; this keeps the name inside the output's folder.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < ' ' || std::strchr(":*?\"<>|", c)) c = '_';
    // A path that ended in a slash is empty by now, and the two dot names mean folders, not files.
    if (name.empty() || name == "." || name == "..") name = "texture";
    return name;
}

// "skin.png" -> "skin-2.png".
std::string Numbered(const std::string& name, int n)
{
    // The last dot splits, and a leading one does not count as an extension: "a.b.png" becomes
    // "a.b-2.png" and ".skin" becomes ".skin-2".
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    return stem + "-" + std::to_string(n) + extension;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    long long size = 0;
    std::string why;
    std::FILE* file = files::OpenRegularFile(path.c_str(), size, why);
    if (!file) {
        error = path + ": " + why;
        return false;
    }
    bytes.assign(size_t(size > 0 ? size : 0), 0);
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    // The extra fgetc has to meet the end: a file that grew after its size was taken still has a
    // byte there, and one that shrank gives a short fread. ferror is needed because fgetc returns
    // EOF for a failed read as well.
    const bool complete = got == bytes.size() && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    if (!complete) {
        error = path + ": could not be read whole (it changed while being read, or a read failed)";
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    // With an error_code the call does not throw; a path that does not exist yet comes out as
    // false, so it counts as a different file.
    return fs::equivalent(fs::u8path(a), fs::u8path(b), error) && !error;
}

// Call Claim for every file first and WriteAll afterwards. Claim only reads the disk and fills
// planned_, so a refused claim can stop the import with nothing written. out_ is kept without its
// folder so that it compares directly with the names being claimed.
OutputFolder::OutputFolder(const std::string& out, const std::string& input, bool force)
    : folder_(FolderOf(out)), out_(BaseName(out)), input_(input), force_(force)
{
}

std::string OutputFolder::Claim(const std::string& wanted, std::vector<uint8_t> bytes, std::string& error)
{
    const std::string first = SafeName(wanted);
    // Tries skin.png, skin-2.png, skin-3.png and so on. Only a clash with the input, the output or
    // another claim leads to the next number; a file on disk with other contents ends the search,
    // by replacement or by an error.
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? first : Numbered(first, n);
        const std::string path = folder_ + name;
        // Never the input, never the output, and one name per image.
        if (name == out_ || SameFile(path, input_) || SameFile(path, folder_ + out_)) continue;
        bool taken = false, same = false;
        // An earlier claim with equal bytes is shared, so an image claimed twice under one name
        // makes one file; different bytes move on to the next number.
        for (const Planned& p : planned_)
            if (p.name == name) {
                taken = true;
                same = p.bytes == bytes;
            }
        if (taken) {
            if (same) return name;
            continue;
        }
        std::error_code code;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // something in the way.
        const fs::file_status status = fs::symlink_status(fs::u8path(path), code);
        if (code || status.type() == fs::file_type::not_found) {
            planned_.push_back({name, std::move(bytes), true});
            return name;
        }
        if (status.type() == fs::file_type::regular) {
            std::vector<uint8_t> there;
            std::string unused;
            // The claim is recorded with write set to false: WriteAll passes over it, yet later
            // claims still see the name as taken.
            if (ReadWholeFile(path, there, unused) && there == bytes) {
                planned_.push_back({name, std::move(bytes), false});
                done_.push_back(path + ": already there with the same contents");
                return name;
            }
        }
        const bool replaceable =
            status.type() == fs::file_type::regular || status.type() == fs::file_type::symlink;
        // A folder or a device is not replaceable, so it is refused even with --force.
        if (force_ && replaceable) {
            planned_.push_back({name, std::move(bytes), true});
            return name;
        }
        error = path + " is already there" +
                (status.type() == fs::file_type::symlink  ? " as a symbolic link"
                 : replaceable                             ? " with other contents"
                                                           : ", and is not a file") +
                "; it is left alone" + (replaceable ? " (--force replaces it)" : "");
        return "";
    }
}

bool OutputFolder::WriteAll(std::string& error)
{
    for (const Planned& p : planned_) {
        if (!p.write) continue;
        // Stops at the first failure; files written before it stay in place, and done_ already
        // lists them.
        if (!WriteWholeFile(folder_ + p.name, p.bytes, error)) return false;
        done_.push_back("wrote " + folder_ + p.name);
    }
    return true;
}

}  // namespace character_model
