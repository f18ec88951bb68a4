// mszip.cpp: MSZIP inflation and deflation with zlib.
#include "xfile/mszip.h"

#include <zlib.h>

#include <algorithm>

#include "xfile/xfile_format.h"

namespace xfile {
namespace {

// Converts the body of a compressed .X file between plain bytes and a chain of MSZIP blocks.
// Reading makes two passes: the total and the block headers are checked first, then one raw
// inflate stream is reset for each block and, after the first, primed with the output just before
// it. Writing mirrors this with one deflate stream primed from the previous slice of input. The
// two header checks stand apart from the inflation loop, so they can also run before the whole
// body is at hand.
constexpr size_t HeaderSize = header::Size;  // the file header before `data`
constexpr size_t BlockLimit = mszip::BlockSize;
constexpr size_t BlockHeader = mszip::BlockHeaderSize;

// Offsets passed in are relative to `data`, which starts after the file header, so a fault at
// offset 4 is reported as byte 20. It returns false so that a check can report and leave in one
// statement.
bool Fail(std::string& error, size_t offset, const std::string& what)
{
    error = "byte " + std::to_string(offset + HeaderSize) + ": " + what;
    return false;
}

// Frees the zlib stream on every way out.
struct InflateStream {
    z_stream z{};
    bool ready = false;
    // Negative window bits select raw deflate, without the zlib header and checksum, which is what
    // follows "CK". A constructor cannot return a failure, so `ready` carries it to the caller.
    InflateStream() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~InflateStream()
    {
        if (ready) inflateEnd(&z);
    }
};

struct DeflateStream {
    z_stream z{};
    bool ready = false;
    // The window bits are negative as on the reading side: a zlib wrapper would put bytes after
    // the signature that a raw inflate cannot read.
    DeflateStream() { ready = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~DeflateStream()
    {
        if (ready) deflateEnd(&z);
    }
};

}  // namespace

bool ReadMszipTotal(const uint8_t* data, uint64_t size, uint64_t limit, uint64_t& inflated, std::string& error)
{
    if (size < 4) return Fail(error, 0, "expected the 4-byte total size of the compressed file");
    uint32_t total = Load32(data);
    // This has to come before the subtraction, which is unsigned and would wrap for a total of 15.
    // A total of exactly 16 passes and means an empty body.
    if (total < HeaderSize) return Fail(error, 0, "expected a total size of at least 16, found " + std::to_string(total));
    inflated = total - HeaderSize;
    if (inflated > limit)
        return Fail(error, 0, "expected an inflated size of at most " + std::to_string(limit) + " bytes, found " +
                                  std::to_string(inflated));
    return true;
}

bool ReadMszipBlockHeader(const uint8_t* data, size_t pos, uint64_t size, MszipBlock& block, std::string& error)
{
    // The subtraction needs pos <= size. InflateMszip keeps to that by calling only while pos <
    // size and advancing by lengths checked here.
    if (size - pos < BlockHeader) return Fail(error, pos, "expected a 6-byte block header");
    const uint8_t* header = data + pos;
    // The fields go into a local copy, so `block` keeps its old contents when a check below fails.
    MszipBlock b{pos, Load16(header), Load16(header + 2)};
    if (b.rawSize == 0 || b.rawSize > BlockLimit)
        return Fail(error, pos, "expected a block size from 1 to 32768, found " + std::to_string(b.rawSize));
    if (b.packed < 2) return Fail(error, pos + 2, "expected a compressed block size of at least 2");
    if (header[4] != mszip::Signature[0] || header[5] != mszip::Signature[1])
        return Fail(error, pos + 4, "expected the block signature 'CK'");
    // The stored field counts the signature; from here on packed means deflate bytes alone. 258
    // bytes per 2 bits is 1032 per byte, and one byte is added as slack: a full block of 32768
    // needs packed >= 31, since 32 * 1032 = 33024 while 31 * 1032 = 31992.
    b.packed -= 2;
    // Deflate cannot do better than 258 bytes per 2 bits, so a block
    // claiming more is lying about its size (and the output bound).
    if (b.rawSize > (static_cast<uint64_t>(b.packed) + 1) * 1032)
        return Fail(error, pos, "expected a block size deflate can reach from " + std::to_string(b.packed) +
                                    " compressed bytes, found " + std::to_string(b.rawSize));
    if (b.packed > size - pos - BlockHeader)
        return Fail(error, pos + 2, "expected " + std::to_string(b.packed) + " bytes of compressed data, found " +
                                        std::to_string(size - pos - BlockHeader));
    block = b;
    return true;
}

bool InflateMszip(const uint8_t* data, size_t size, uint64_t limit, std::vector<uint8_t>& out,
                  std::string& error)
{
    uint64_t expected = 0;
    if (!ReadMszipTotal(data, size, limit, expected, error)) return false;

    // Walk the block headers first, so the claimed size is checked against
    // blocks that exist before the output is allocated.
    std::vector<MszipBlock> blocks;
    uint64_t sum = 0;
    size_t pos = 4;
    // An accepted block ends at or before size, so the loop stops exactly at the end of the data.
    // Leftover bytes are not ignored: they are taken as another header and must pass as one.
    while (pos < size) {
        MszipBlock b;
        if (!ReadMszipBlockHeader(data, pos, size, b, error)) return false;
        sum += b.rawSize;
        if (sum > expected)
            return Fail(error, pos, "expected blocks totalling " + std::to_string(expected) +
                                        " bytes as the header says, found more");
        blocks.push_back(b);
        pos += BlockHeader + b.packed;
    }
    if (sum != expected)
        return Fail(error, 0, "expected blocks totalling " + std::to_string(expected) +
                                  " bytes as the header says, found " + std::to_string(sum));

    // Failures before this leave `out` untouched; later ones leave it at full size and partly
    // filled. It is not resized again, so pointers into it hold for the whole loop.
    out.assign(static_cast<size_t>(expected), 0);
    InflateStream stream;
    if (!stream.ready) return Fail(error, 0, "could not start zlib");
    size_t written = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const MszipBlock& b = blocks[i];
        z_stream& z = stream.z;
        // The reset also drops the window, so the dictionary has to be set again after it and
        // before inflate.
        if (inflateReset(&z) != Z_OK) return Fail(error, b.at, "could not reset zlib");
        if (i > 0) {
            // History may span several short blocks. After blocks of 32768 and 1000 bytes, written
            // is 33768, dict is 32768 and the dictionary starts at output offset 1000.
            size_t dict = std::min(written, BlockLimit);
            if (inflateSetDictionary(&z, out.data() + written - dict, static_cast<uInt>(dict)) != Z_OK)
                return Fail(error, b.at, "could not set the block's dictionary");
        }
        z.next_in = const_cast<Bytef*>(data + b.at + BlockHeader);
        z.avail_in = b.packed;
        z.next_out = out.data() + written;
        // The room offered is the block's declared size, not the rest of `out`, so a block cannot
        // run into the space of the next one.
        z.avail_out = b.rawSize;
        int result = inflate(&z, Z_FINISH);
        size_t produced = b.rawSize - z.avail_out;
        if (result != Z_STREAM_END) {
            if (z.avail_out == 0 && result == Z_BUF_ERROR)
                return Fail(error, b.at, "expected block " + std::to_string(i) + " to inflate to " +
                                             std::to_string(b.rawSize) + " bytes, it holds more");
            return Fail(error, b.at, "expected valid deflate data in block " + std::to_string(i) +
                                         (z.msg ? std::string(" (") + z.msg + ")" : std::string()));
        }
        // A short block would leave zeros in its slot and shift the blocks after it, so it is
        // refused even though its deflate data ended properly.
        if (produced != b.rawSize)
            return Fail(error, b.at, "expected block " + std::to_string(i) + " to inflate to " +
                                         std::to_string(b.rawSize) + " bytes, found " + std::to_string(produced));
        written += produced;
    }
    return true;
}

bool CompressMszip(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error)
{
    if (size > 0xFFFFFFFFu - HeaderSize) {
        error = "compressed .X: the stream is too large for the size field";
        return false;
    }
    // The total counts uncompressed bytes, so it can be written before any block is made. Empty
    // input gives just the value 16, which InflateMszip reads back as empty output.
    Store32(out, static_cast<uint32_t>(size + HeaderSize));

    DeflateStream stream;
    if (!stream.ready) {
        error = "compressed .X: zlib would not start";
        return false;
    }
    z_stream& z = stream.z;
    std::vector<uint8_t> deflated(deflateBound(&z, BlockLimit) + 16);
    for (size_t at = 0; at < size; at += BlockLimit) {
        const size_t length = std::min(BlockLimit, size - at);
        // MSZIP keeps the previous block as history; only the trees restart.
        deflateReset(&z);
        // Slices before the last are exactly BlockLimit long, so a full 32768 bytes of input lie
        // before any later `at`.
        if (at > 0) deflateSetDictionary(&z, data + at - BlockLimit, static_cast<uInt>(BlockLimit));
        z.next_in = const_cast<Bytef*>(data + at);
        z.avail_in = static_cast<uInt>(length);
        z.next_out = deflated.data();
        z.avail_out = static_cast<uInt>(deflated.size());
        const bool finished = deflate(&z, Z_FINISH) == Z_STREAM_END;
        const size_t packed = deflated.size() - z.avail_out;
        const size_t field = packed + 2;  // the signature counts
        // The size field is a WORD that includes the signature, so at most 65533 deflate bytes
        // fit. Blocks already appended stay in `out` on failure.
        if (!finished || field > 0xFFFF) {
            error = "compressed .X: a block did not compress into one MSZIP block";
            return false;
        }
        Store16(out, static_cast<uint16_t>(length));
        Store16(out, static_cast<uint16_t>(field));
        out.push_back(static_cast<uint8_t>(mszip::Signature[0]));
        out.push_back(static_cast<uint8_t>(mszip::Signature[1]));
        out.insert(out.end(), deflated.begin(), deflated.begin() + static_cast<long>(packed));
    }
    return true;
}

}  // namespace xfile
