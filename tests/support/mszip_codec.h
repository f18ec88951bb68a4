// mszip_codec.h: MSZIP both ways, written from the format's description on
// zlib alone, so the tests can check the library's reader and writer against
// something that shares no code with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// What follows the 16-byte header of a compressed file holding `body`: the
// DWORD total size (`claimedTotal` when not 0, to write a lying one), then one
// block per 32 KB of `body`, each deflated with the previous block as its
// dictionary.
std::string PackMszip(const std::string& body, uint32_t claimedTotal = 0);

// The body of a whole compressed file (header included), checking every
// block's framing and the total size on the way (as test expectations);
// `blocks` is how many blocks it had.
std::vector<uint8_t> UnpackMszip(const std::vector<uint8_t>& file, size_t& blocks);

}  // namespace support
