// xwriter.cpp: .X output from an xfile::ModelData: checks, the walk into
// the chosen encoding's sink, the header, and MSZIP for the compressed ones.
#include "xwriter.h"

#include <cstring>
#include <fstream>

#include "model_walk.h"
#include "sink.h"
#include "validation.h"
#include "xfile/mszip.h"
#include "xfile/xfile_format.h"  // the header

namespace xwriter {
namespace {

namespace header = xfile::header;

// Produces the finished bytes of a .X file and, if asked, stores them on disk. Write validates the
// model, lets WriteModel fill a stream with everything after the header, then either joins header
// and stream or passes both to Compress. WriteFile builds on Write and touches the disk only once
// the bytes are complete. Each step reports failure by returning false with a reason in error.
void Append(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

bool Compress(const std::string& fileHeader, const std::vector<uint8_t>& stream, std::vector<uint8_t>& out,
              std::string& error)
{
    if (fileHeader.size() != header::Size) {
        error = "compressed .X: the header must be 16 bytes";
        return false;
    }
    // The 16 header bytes stay uncompressed at the front, so a reader can tell the format before
    // inflating anything.
    out.assign(fileHeader.begin(), fileHeader.end());
    return xfile::CompressMszip(stream.data(), stream.size(), out, error);
}

bool Write(const xfile::ModelData& model, Encoding encoding, std::vector<uint8_t>& out, std::string& error,
           FloatSize floats)
{
    // Cleared before the checks, so a rejected model leaves no bytes of an earlier call behind.
    out.clear();
    // Must come before the walk, which indexes frames, vertices and materials without checking
    // them.
    if (!Validate(model, error)) return false;

    const bool text = encoding == Encoding::Text || encoding == Encoding::CompressedText;
    std::vector<uint8_t> stream;
    bool nonFinite = false;
    if (text) {
        std::string body = "\n";  // the header line ends here
        std::unique_ptr<Sink> sink = TextSinkInto(body);
        WriteModel(*sink, model);
        nonFinite = sink->nonFinite;
        stream.assign(body.begin(), body.end());
    } else {
        // The sink writes its last list when destroyed.
        std::unique_ptr<Sink> sink = BinarySinkInto(stream, floats == FloatSize::Bits64);
        WriteModel(*sink, model);
        // Read while the sink still exists. The stream itself is complete only after this block
        // ends and destroys the sink.
        nonFinite = sink->nonFinite;
    }
    if (nonFinite) {
        error = "the description holds a NaN or infinite number, which .X cannot carry";
        return false;
    }

    const char* format = header::Text;
    switch (encoding) {
    case Encoding::Text: format = header::Text; break;
    case Encoding::Binary: format = header::Binary; break;
    case Encoding::CompressedText: format = header::CompressedText; break;
    case Encoding::CompressedBinary: format = header::CompressedBinary; break;
    }
    // Four fields make up the 16 bytes, for example "xof 0303txt 0032" for plain text with 32-bit
    // floats.
    const std::string fileHeader = std::string(header::Magic) + header::Version0303 + format +
                                   (floats == FloatSize::Bits64 ? header::Float64 : header::Float32);
    if (encoding == Encoding::CompressedText || encoding == Encoding::CompressedBinary)
        return Compress(fileHeader, stream, out, error);
    Append(out, fileHeader.c_str());
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

bool WriteFile(const xfile::ModelData& model, Encoding encoding, const std::string& path, std::string& error,
               FloatSize floats)
{
    std::vector<uint8_t> bytes;
    // Serialising first means that a model that cannot be written leaves an existing file at path
    // untouched.
    if (!Write(model, encoding, bytes, error, floats)) {
        error = path + ": " + error;
        return false;
    }
    // Binary mode stops the platform from translating newline bytes, which would corrupt binary
    // and compressed output.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches errors that show up only then,
    // as well as a failed open.
    file.close();
    if (!file) {
        error = path + ": could not be written";
        return false;
    }
    return true;
}

}  // namespace xwriter
