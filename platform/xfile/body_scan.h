// body_scan.h: a model's body checked while it is read, so that a file that
// cannot be a model stops being read at the first bytes that show it: what
// the reading costs is bounded by what the file holds, not by its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xfile {

// What the header says of the body.
struct BodyKind {
    bool text = false;
    bool compressed = false;
    bool doubles = false;
};

// The most a compressed body of `bodySize` bytes may inflate to.
uint64_t InflationLimit(uint64_t bodySize);

// Text holds no zero byte: false with "line N[ of the inflated text]:
// expected text, found a zero byte" in `error` when `body` does.
bool CheckText(const uint8_t* body, size_t size, bool inflated, std::string& error);

// Walks a body as it arrives: a text body byte by byte, a binary one token
// by token, a compressed one block header by block header; each token or
// block is measured against what the whole file holds, so a length that
// runs past its end is refused before anything waits for those bytes.
class BodyScan {
public:
    // `bodySize`: the bytes after the header, as the file's size gives them.
    BodyScan(const BodyKind& kind, uint64_t bodySize);
    // `body` holds the first `size` bytes of the body, more with each call.
    // False as soon as they cannot begin a model, with the reason in `error`
    // ("byte N: ..." counted from the start of the file, or "line N: ...").
    bool Check(const uint8_t* body, size_t size, std::string& error);

private:
    BodyKind kind_;
    uint64_t bodySize_;
    uint64_t next_ = 0;  // first byte not looked at: the next token, block header or text byte
    bool totalChecked_ = false;
};

}  // namespace xfile
