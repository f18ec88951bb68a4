// output_files.h: how the tool writes files without ever losing one.
//
// A file is written whole into a temporary file in its own folder
// (".NAME.part-XXXXXX"), flushed to the disk, and only then renamed over
// NAME, so a full disk, a failed write or a kill leaves NAME as it was: the
// old file or none, never a part of the new one (a kill may leave the
// temporary file behind). Renaming replaces a symbolic link in NAME's place
// and never writes to what it points at.
//
// Besides its output, import writes files next to it (textures). Those are
// claimed first, all of them, before anything is written: a name that is the
// input file, the output, or another texture gets another name; a file that
// is already there is used when it holds the same bytes and is otherwise
// left alone (the import stops) unless the user said --force; a name never
// leaves OUT's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace character_model {

// Writes `bytes` to `path` as above. False with a one-line reason.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// A whole regular file's bytes (a pipe or a device is refused, never waited
// on). False with a one-line reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// True when both paths name one existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// The files to write beside one output, planned before any is written.
class OutputFolder {
public:
    // `out`: the output file; `input`: the file being imported (never written).
    OutputFolder(const std::string& out, const std::string& input, bool force);

    // Claims a file named like `wanted` (its base name, made safe) to hold
    // `bytes`. Returns the name the model should use, "" with `error` set when
    // the file is there with other bytes and --force was not given.
    std::string Claim(const std::string& wanted, std::vector<uint8_t> bytes, std::string& error);
    // Writes every claimed file that is not already there. False with a
    // one-line reason at the first that fails.
    bool WriteAll(std::string& error);
    // What was written, copied or found already in place, one line each.
    const std::vector<std::string>& Done() const { return done_; }

private:
    struct Planned {
        std::string name;
        std::vector<uint8_t> bytes;
        bool write = true;  // false: the same bytes are there already
    };
    std::string folder_, out_, input_;
    bool force_;
    std::vector<Planned> planned_;
    std::vector<std::string> done_;
};

}  // namespace character_model
