// xfile_reader.cpp: header check, inflation and the boundary of the reader.
#include "xfile/xfile_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "xfile/mszip.h"
#include "xfile/xfile_format.h"
#include "xfile/xfile_parser.h"
#include "xfile/xfile_tokenizer.h"

namespace xfile {
namespace {

constexpr size_t HeaderSize = header::Size;
// Far beyond any model: keeps a stray path, or a small compressed file
// claiming a huge inflated size, from eating memory.
constexpr long MaxFileSize = 1L << 30;

// A 4-byte header field, quoted for a message (it may hold any byte).
std::string Field(const uint8_t* p) { return "'" + Printable(std::string(reinterpret_cast<const char*>(p), 4)) + "'"; }

bool ReadModel(const uint8_t* data, size_t size, const std::string& name, ModelData& out, std::string& error)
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
    bool doubles = header::Is(floatSize, header::Float64);
    if (!doubles && !header::Is(floatSize, header::Float32)) {
        error = name + ": byte 12: expected the float size 0032 or 0064, found " + Field(floatSize);
        return false;
    }

    std::vector<uint8_t> inflated;
    const uint8_t* body = data + HeaderSize;
    size_t bodySize = size - HeaderSize;
    bool compressed = textZip || binaryZip;
    if (compressed) {
        std::string why;
        if (!InflateMszip(body, bodySize, MaxFileSize, inflated, why)) {
            error = name + ": " + why;
            return false;
        }
        body = inflated.data();
        bodySize = inflated.size();
    }
    auto encoding = (text || textZip) ? Tokenizer::Encoding::Text : Tokenizer::Encoding::Binary;
    Tokenizer tokens(body, bodySize, encoding, doubles, compressed ? 0 : HeaderSize, compressed);
    if (!ParseModel(tokens, out)) {
        error = name + ": " + tokens.Error();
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
    struct stat info;
    // Windows refuses to open a folder at all ("Permission denied"): say what it is first.
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) {
        error = path + ": not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open the file (" + std::strerror(errno) + ")";
        return false;
    }
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        error = path + ": not a regular file";
        return false;
    }
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > MaxFileSize) {
        std::fclose(file);
        error = path + ": the file is larger than 1 GiB, too large for a model";
        return false;
    }
    try {
        if (ok) bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        error = path + ": out of memory while reading the file";
        return false;
    }
    ok = ok && (size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    if (!ok) {
        error = path + ": cannot read the file";
        return false;
    }
    return ReadBuffer(bytes.data(), bytes.size(), path, out, error);
}

}  // namespace xfile
