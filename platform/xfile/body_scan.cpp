// body_scan.cpp: see body_scan.h.
#include "xfile/body_scan.h"

#include <algorithm>
#include <cstring>

#include "xfile/mszip.h"
#include "xfile/xfile_format.h"
#include "xfile/xfile_tokenizer.h"

namespace xfile {
namespace {

// MSZIP text and binary models inflate to a few times their size; a file
// inflating to far more holds mostly filler (a run of blanks or zeros), so
// beyond a floor that any small model stays under, the inflated size is
// bounded by the compressed size.
constexpr uint64_t MaxInflationRatio = 64;
constexpr uint64_t InflatedFloor = 64ULL << 20;
constexpr uint64_t MaxInflated = 1ULL << 30;

}  // namespace

uint64_t InflationLimit(uint64_t bodySize)
{
    return std::min(MaxInflated, std::max(InflatedFloor, bodySize * MaxInflationRatio));
}

// Checked before the text is lexed, so a body of zeros (a truncated
// download, a disk image) is refused at its first byte instead of being read
// through as blanks.
bool CheckText(const uint8_t* body, size_t size, bool inflated, std::string& error)
{
    const void* zero = std::memchr(body, 0, size);
    if (!zero) return true;
    const uint8_t* at = static_cast<const uint8_t*>(zero);
    size_t line = 1;
    for (const uint8_t* p = body; p < at; ++p) line += *p == '\n';
    error = "line " + std::to_string(line) + (inflated ? " of the inflated text" : "") +
            ": expected text, found a zero byte";
    return false;
}

BodyScan::BodyScan(const BodyKind& kind, uint64_t bodySize) : kind_(kind), bodySize_(bodySize) {}

bool BodyScan::Check(const uint8_t* body, size_t size, std::string& error)
{
    // A file that grew while it was read holds at least what was read.
    const uint64_t whole = std::max<uint64_t>(bodySize_, size);
    if (kind_.compressed) {
        // The stream's own offsets count from the file's start, as
        // ReadMszip* report them.
        if (!totalChecked_) {
            if (size < 4 && whole >= 4) return true;
            uint64_t inflated = 0;
            if (!ReadMszipTotal(body, whole, InflationLimit(whole), inflated, error)) return false;
            totalChecked_ = true;
            next_ = 4;
        }
        while (next_ < whole && next_ + mszip::BlockHeaderSize <= size) {
            MszipBlock block;
            if (!ReadMszipBlockHeader(body, static_cast<size_t>(next_), whole, block, error)) return false;
            next_ += mszip::BlockHeaderSize + block.packed;
        }
        if (next_ < whole && whole - next_ < mszip::BlockHeaderSize) {
            MszipBlock block;
            return ReadMszipBlockHeader(body, static_cast<size_t>(next_), whole, block, error);
        }
        return true;
    }
    if (kind_.text) {
        if (next_ >= size) return true;
        const bool clean = std::memchr(body + next_, 0, size - next_) == nullptr;
        next_ = size;
        return clean || CheckText(body, size, false, error);
    }
    while (next_ < size) {
        uint64_t length = 0;
        std::string what;
        switch (MeasureBinaryToken(body + next_, size - next_, whole - next_, kind_.doubles, length, what)) {
        case TokenExtent::Measured: next_ += length; break;
        case TokenExtent::NeedMore: return true;
        case TokenExtent::Malformed:
            error = "byte " + std::to_string(next_ + header::Size) + ": " + what;
            return false;
        }
    }
    return true;
}

}  // namespace xfile
