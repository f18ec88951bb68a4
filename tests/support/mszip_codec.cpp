// mszip_codec.cpp: see mszip_codec.h.
#include "mszip_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace support {
namespace {

// Packs and unpacks MSZIP blocks with zlib's raw deflate. PackMszip cuts the body into 32768-byte
// pieces and primes each with the piece before it; UnpackMszip walks the blocks by their stored
// sizes and primes each with the output so far. The total size counts the 16-byte file header in
// both, though PackMszip does not write that header.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

std::string PackMszip(const std::string& body, uint32_t claimedTotal)
{
    std::string out(4, '\0');
    uint32_t total = claimedTotal ? claimedTotal : static_cast<uint32_t>(body.size() + 16);
    std::memcpy(&out[0], &total, 4);
    // 40000 bytes make blocks of 32768 and 7232. An empty body makes none, leaving just the four
    // bytes of the total.
    for (size_t at = 0; at < body.size(); at += 32768) {
        size_t n = std::min<size_t>(32768, body.size() - at);
        z_stream z{};
        // Negative window bits mean raw deflate, without zlib's own header and checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (at > 0)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - 32768), 32768);
        std::string packed(deflateBound(&z, n) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        z.avail_in = static_cast<uInt>(n);
        z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
        z.avail_out = static_cast<uInt>(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        // The second size counts the two bytes of "CK" too.
        uint16_t sizes[2] = {static_cast<uint16_t>(n), static_cast<uint16_t>(packed.size() + 2)};
        out.append(reinterpret_cast<const char*>(sizes), 4);
        out += "CK" + packed;
    }
    return out;
}

std::vector<uint8_t> UnpackMszip(const std::vector<uint8_t>& file, size_t& blocks)
{
    std::vector<uint8_t> out;
    blocks = 0;
    const uint32_t total = Le32(file, 16);
    size_t at = 20;
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    while (at < file.size()) {
        EXPECT_LE(at + 6, file.size());
        const size_t plain = file[at] | file[at + 1] << 8;
        const size_t packed = file[at + 2] | file[at + 3] << 8;
        EXPECT_LE(plain, 32768u);
        EXPECT_EQ(file[at + 4], 'C');
        EXPECT_EQ(file[at + 5], 'K');
        EXPECT_LE(at + 4 + packed, file.size());
        // The reset forgets the finished block's stream, so the dictionary has to be set again
        // after it.
        inflateReset(&z);
        if (blocks > 0) {
            const size_t history = std::min<size_t>(out.size(), 32768);
            inflateSetDictionary(&z, out.data() + out.size() - history, static_cast<uInt>(history));
        }
        std::vector<uint8_t> block(plain);
        z.next_in = const_cast<Bytef*>(file.data() + at + 6);
        z.avail_in = static_cast<uInt>(packed - 2);
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "block " << blocks;
        EXPECT_EQ(z.avail_out, 0u);
        out.insert(out.end(), block.begin(), block.end());
        // packed leaves out the two size fields but includes "CK": with packed at 100, the data is
        // 98 bytes from at + 6 and the next block starts at at + 104.
        at += 4 + packed;
        ++blocks;
    }
    inflateEnd(&z);
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(out.size() + 16, total);
    return out;
}

}  // namespace support
