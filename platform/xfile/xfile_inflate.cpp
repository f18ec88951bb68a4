// xfile_inflate.cpp: MSZIP inflation with zlib.
#include "xfile/xfile_inflate.h"

#include <zlib.h>

namespace xfile {
namespace {

// Inflates the body of a compressed .X file in two passes over the same input. The first turns the
// block headers into a list and checks that their declared sizes add up to the claimed total; the
// second allocates the output once and inflates the listed blocks into it. The blocks must be
// inflated in file order, because those after the first take their dictionary from output already
// written. Faults are reported as a byte position in the file with a false return.
constexpr size_t HeaderSize = 16;     // the file header before `data`
constexpr size_t BlockLimit = 32768;  // MSZIP history and block size

// Low byte first: the bytes 00 80 give 32768. The 32-bit result fills the fields of Block without
// a conversion.
uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Adds the 16 header bytes that `data` leaves out, so the position reported counts from the start
// of the file.
bool Fail(std::string& error, size_t offset, const std::string& what)
{
    error = "byte " + std::to_string(offset + HeaderSize) + ": " + what;
    return false;
}

struct Block {
    size_t at;         // offset of the block header in `data`
    uint32_t rawSize;  // uncompressed bytes
    uint32_t packed;   // deflate bytes (after "CK")
};

// Frees the zlib stream on every way out.
struct InflateStream {
    z_stream z{};
    bool ready = false;
    // The minus sign asks zlib for raw deflate; with a positive value it would look for a zlib
    // header at the start of the block and fail.
    InflateStream() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~InflateStream()
    {
        if (ready) inflateEnd(&z);
    }
};

}  // namespace

bool InflateMszip(const uint8_t* data, size_t size, uint64_t limit, std::vector<uint8_t>& out,
                  std::string& error)
{
    if (size < 4) return Fail(error, 0, "expected the 4-byte total size of the compressed file");
    uint32_t total = Load32(data);
    if (total < HeaderSize) return Fail(error, 0, "expected a total size of at least 16, found " + std::to_string(total));
    // Cannot wrap, because totals below 16 were refused just above.
    const uint64_t expected = total - HeaderSize;
    if (expected > limit)
        return Fail(error, 0, "expected an inflated size of at most " + std::to_string(limit) + " bytes, found " +
                                  std::to_string(expected));

    // Walk the block headers first, so the claimed size is checked against
    // blocks that exist before the output is allocated.
    std::vector<Block> blocks;
    uint64_t sum = 0;
    size_t pos = 4;
    while (pos < size) {
        if (size - pos < 6) return Fail(error, pos, "expected a 6-byte block header");
        Block b{pos, Load16(data + pos), Load16(data + pos + 2)};
        if (b.rawSize == 0 || b.rawSize > BlockLimit)
            return Fail(error, pos, "expected a block size from 1 to 32768, found " + std::to_string(b.rawSize));
        // Guards the subtraction of the signature's two bytes below: a field of 1 would wrap to a
        // huge packed size.
        if (b.packed < 2) return Fail(error, pos + 2, "expected a compressed block size of at least 2");
        if (data[pos + 4] != 'C' || data[pos + 5] != 'K') return Fail(error, pos + 4, "expected the block signature 'CK'");
        b.packed -= 2;
        // Deflate cannot do better than 258 bytes per 2 bits, so a block
        // claiming more is lying about its size (and the output bound).
        if (b.rawSize > (static_cast<uint64_t>(b.packed) + 1) * 1032)
            return Fail(error, pos, "expected a block size deflate can reach from " + std::to_string(b.packed) +
                                        " compressed bytes, found " + std::to_string(b.rawSize));
        if (b.packed > size - pos - 6)
            return Fail(error, pos + 2, "expected " + std::to_string(b.packed) + " bytes of compressed data, found " +
                                            std::to_string(size - pos - 6));
        sum += b.rawSize;
        // Tested inside the loop so that the block list stops growing as soon as the claim is
        // exceeded. A block declares at least 1 byte, so the list cannot be longer than the
        // expected size.
        if (sum > expected)
            return Fail(error, pos, "expected blocks totalling " + std::to_string(expected) +
                                        " bytes as the header says, found more");
        blocks.push_back(b);
        pos += 6 + b.packed;
    }
    // Blocks that add up to less are refused too, so the second pass fills the output completely.
    if (sum != expected)
        return Fail(error, 0, "expected blocks totalling " + std::to_string(expected) +
                                  " bytes as the header says, found " + std::to_string(sum));

    out.assign(static_cast<size_t>(expected), 0);
    InflateStream stream;
    if (!stream.ready) return Fail(error, 0, "could not start zlib");
    size_t written = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        z_stream& z = stream.z;
        // One stream serves all blocks, which saves allocating zlib's state again. The reset
        // clears its history, hence the dictionary call that follows for later blocks.
        if (inflateReset(&z) != Z_OK) return Fail(error, b.at, "could not reset zlib");
        if (i > 0) {
            // Early on there may be less than a full window: after a single block of 500 bytes,
            // dict is 500 and the dictionary starts at the beginning of `out`.
            size_t dict = std::min(written, BlockLimit);
            if (inflateSetDictionary(&z, out.data() + written - dict, static_cast<uInt>(dict)) != Z_OK)
                return Fail(error, b.at, "could not set the block's dictionary");
        }
        z.next_in = const_cast<Bytef*>(data + b.at + 6);
        z.avail_in = b.packed;
        z.next_out = out.data() + written;
        z.avail_out = b.rawSize;
        // Input and output for the block are both complete, so one call with Z_FINISH has to reach
        // the end of the stream; any other result is an error.
        int result = inflate(&z, Z_FINISH);
        size_t produced = b.rawSize - z.avail_out;
        if (result != Z_STREAM_END) {
            // Output used up without the end of the stream means the block holds more than it
            // declared, which deserves a clearer message than damaged data.
            if (z.avail_out == 0 && result == Z_BUF_ERROR)
                return Fail(error, b.at, "expected block " + std::to_string(i) + " to inflate to " +
                                             std::to_string(b.rawSize) + " bytes, it holds more");
            return Fail(error, b.at, "expected valid deflate data in block " + std::to_string(i) +
                                         (z.msg ? std::string(" (") + z.msg + ")" : std::string()));
        }
        if (produced != b.rawSize)
            return Fail(error, b.at, "expected block " + std::to_string(i) + " to inflate to " +
                                         std::to_string(b.rawSize) + " bytes, found " + std::to_string(produced));
        written += produced;
    }
    return true;
}

}  // namespace xfile
