// xfile_reader.cpp: header check, inflation and the boundary of the reader.
#include "xfile/xfile_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "files/regular_file.h"
#include "xfile/body_scan.h"
#include "xfile/mszip.h"
#include "xfile/xfile_format.h"
#include "xfile/xfile_parser.h"
#include "xfile/xfile_tokenizer.h"

namespace xfile {
namespace {

constexpr size_t HeaderSize = header::Size;
// Far beyond any model: keeps a stray path from eating memory.
constexpr long long MaxFileSize = 1LL << 30;
// Files are read in pieces this large, each checked as it arrives (see
// BodyScan), so a body that cannot be a model stops the reading there. The
// first is small: room for the whole file is made once it looks like a
// model, and the few bytes read before then are all that move.
constexpr size_t FirstReadPiece = 64 << 10;
constexpr size_t ReadPiece = 1 << 20;

// Leaves the bytes a vector grows by unset: the file's bytes overwrite them
// at once, and zeroing them first would touch (make resident) the room kept
// for a last read that finds the end.
template <typename T>
struct LeftUnset : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = LeftUnset<U>;
    };
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using FileBytes = std::vector<uint8_t, LeftUnset<uint8_t>>;

// A 4-byte header field, quoted for a message (it may hold any byte).
std::string Field(const uint8_t* p) { return "'" + Printable(std::string(reinterpret_cast<const char*>(p), 4)) + "'"; }

// The 16-byte header alone, so a file that is not a model is refused before
// the rest of it is read.
bool CheckHeader(const uint8_t* data, size_t size, const std::string& name, BodyKind& kind, std::string& error)
{
    if (size < HeaderSize || !header::Is(data, header::Magic)) {
        error = name + ": byte 0: expected the header 'xof 0303txt 0032' of a .X file";
        return false;
    }
    const uint8_t* version = data + header::VersionAt;
    if (!header::Is(version, header::Version0302) && !header::Is(version, header::Version0303)) {
        error = name + ": byte 4: expected version 0302 or 0303, found " + Field(version);
        return false;
    }
    const uint8_t* format = data + header::FormatAt;
    bool text = header::Is(format, header::Text), binary = header::Is(format, header::Binary);
    bool textZip = header::Is(format, header::CompressedText), binaryZip = header::Is(format, header::CompressedBinary);
    if (!text && !binary && !textZip && !binaryZip) {
        error = name + ": byte 8: expected the format 'txt ', 'bin ', 'tzip' or 'bzip', found " + Field(format);
        return false;
    }
    const uint8_t* floatSize = data + header::FloatSizeAt;
    kind.doubles = header::Is(floatSize, header::Float64);
    if (!kind.doubles && !header::Is(floatSize, header::Float32)) {
        error = name + ": byte 12: expected the float size 0032 or 0064, found " + Field(floatSize);
        return false;
    }
    kind.text = text || textZip;
    kind.compressed = textZip || binaryZip;
    return true;
}

bool ReadModel(const uint8_t* data, size_t size, const std::string& name, ModelData& out, std::string& error)
{
    BodyKind kind;
    if (!CheckHeader(data, size, name, kind, error)) return false;

    std::vector<uint8_t> inflated;
    const uint8_t* body = data + HeaderSize;
    size_t bodySize = size - HeaderSize;
    if (kind.compressed) {
        std::string why;
        if (!InflateMszip(body, bodySize, InflationLimit(bodySize), inflated, why)) {
            error = name + ": " + why;
            return false;
        }
        body = inflated.data();
        bodySize = inflated.size();
    }
    if (kind.text && !CheckText(body, bodySize, kind.compressed, error)) {
        error = name + ": " + error;
        return false;
    }
    auto encoding = kind.text ? Tokenizer::Encoding::Text : Tokenizer::Encoding::Binary;
    Tokenizer tokens(body, bodySize, encoding, kind.doubles, kind.compressed ? 0 : HeaderSize, kind.compressed);
    if (!ParseModel(tokens, out)) {
        error = name + ": " + tokens.Error();
        return false;
    }
    return true;
}

// Reads what the file holds into `bytes`: the header first, which is checked
// before anything else is read, then the rest piece by piece, each piece
// checked as it arrives. The whole size is reserved only once the first
// piece looks like the start of a model.
bool ReadWhole(std::FILE* file, long long size, const std::string& path, FileBytes& bytes, std::string& error)
{
    bytes.resize(HeaderSize);
    size_t got = std::fread(bytes.data(), 1, HeaderSize, file);
    bytes.resize(got);
    BodyKind kind;
    if (!CheckHeader(bytes.data(), bytes.size(), path, kind, error)) return false;
    if (size > MaxFileSize) {
        error = path + ": the file is larger than 1 GiB, too large for a model";
        return false;
    }
    BodyScan scan(kind, size > static_cast<long long>(HeaderSize) ? static_cast<uint64_t>(size) - HeaderSize : 0);
    bytes.reserve(HeaderSize + FirstReadPiece);
    for (bool first = true;; first = false) {
        const size_t piece = first ? FirstReadPiece : ReadPiece;
        size_t at = bytes.size();
        bytes.resize(at + piece);
        size_t n = std::fread(bytes.data() + at, 1, piece, file);
        bytes.resize(at + n);
        if (n == 0) break;
        if (!scan.Check(bytes.data() + HeaderSize, bytes.size() - HeaderSize, error)) {
            error = path + ": " + error;
            return false;
        }
        // Room for the whole file and for the last piece's read, which finds
        // its end: the vector moves no more.
        if (first) bytes.reserve(static_cast<size_t>(size) + ReadPiece);
        if (bytes.size() > static_cast<size_t>(MaxFileSize)) {  // grew while being read
            error = path + ": the file is larger than 1 GiB, too large for a model";
            return false;
        }
    }
    if (std::ferror(file)) {
        error = path + ": cannot read the file (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool ReadBuffer(const uint8_t* data, size_t size, const std::string& name, ModelData& out, std::string& error)
{
    out = ModelData{};
    error.clear();
    bool ok = false;
    try {
        if (data)
            ok = ReadModel(data, size, name, out, error);
        else
            error = name + ": byte 0: expected the data of a .X file, found none";
    } catch (const std::bad_alloc&) {
        error = name + ": out of memory while reading the model";
    } catch (const std::exception& e) {
        error = name + ": " + e.what();
    } catch (...) {
        error = name + ": unexpected failure while reading the model";
    }
    if (!ok) {
        try {
            out = ModelData{};
        } catch (...) {
        }
    }
    return ok;
}

bool ReadFile(const std::string& path, ModelData& out, std::string& error)
{
    out = ModelData{};
    long long size = 0;
    std::string why;
    std::FILE* file = files::OpenRegularFile(path.c_str(), size, why);
    if (!file) {
        error = path + ": " + why;
        return false;
    }
    FileBytes bytes;
    bool ok = false;
    try {
        ok = ReadWhole(file, size, path, bytes, error);
    } catch (const std::bad_alloc&) {
        error = path + ": out of memory while reading the file";
    }
    std::fclose(file);
    if (!ok) return false;
    return ReadBuffer(bytes.data(), bytes.size(), path, out, error);
}

}  // namespace xfile
