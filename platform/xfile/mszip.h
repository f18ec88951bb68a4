// mszip.h: the MSZIP stream of the compressed .X formats (tzip, bzip), both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xfile {

// Inflates what follows the 16-byte header of a compressed file: a DWORD
// total size (header included), then blocks of WORD uncompressed size, WORD
// compressed size, "CK" and raw deflate data, each block using the previous
// block's output as its dictionary. A claimed total above `limit` is refused
// outright (a few megabytes of deflate can claim gigabytes); the block headers
// are checked against the claimed total before anything is allocated, and no
// block may inflate beyond what it declares. False with "byte N: ..." (N
// counted from the start of the file) in `error`.
bool InflateMszip(const uint8_t* data, size_t size, uint64_t limit, std::vector<uint8_t>& out,
                  std::string& error);

// The checks inflation starts with, for a reader that checks a body while
// it is still arriving; `size` is the size of the whole stream, even when
// fewer of its bytes are at hand. The DWORD total size at `data`: true when
// the inflated size it claims, in `inflated`, is at most `limit`.
bool ReadMszipTotal(const uint8_t* data, uint64_t size, uint64_t limit, uint64_t& inflated, std::string& error);
// The 6-byte block header at `pos` (those bytes at hand when the stream has
// them): true when it is one and its deflate data fits in the stream.
struct MszipBlock {
    size_t at;         // offset of the block header
    uint32_t rawSize;  // uncompressed bytes
    uint32_t packed;   // deflate bytes (after "CK")
};
bool ReadMszipBlockHeader(const uint8_t* data, size_t pos, uint64_t size, MszipBlock& block, std::string& error);

// The other way: `size` bytes of the body as it would follow the header
// uncompressed in, the DWORD total size and the blocks out (appended to
// `out`), each block at most 32768 bytes of input deflated with the previous
// block as its dictionary. False with a reason in `error` when the stream is
// too large for the size field or a block will not fit one MSZIP block.
bool CompressMszip(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error);

}  // namespace xfile
