// xwriter.h: writes an xfile::ModelData as a .X file, in text, binary or
// MSZIP-compressed text or binary, with the standard template declarations.
//
// The output is a pure function of the description: the same description
// gives the same bytes. Reading the result back gives the same description
// when it is in the reader's own shape (frames depth-first with parents first,
// meshes in the order their frames are visited, one normal per vertex).
// Vertices the reader split per normal are written as vertices of their own,
// weighted like the file vertex they copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xfile/model_data.h"

namespace xwriter {

enum class Encoding {
    Text,              // "txt "
    Binary,            // "bin ", 32-bit floats
    CompressedText,    // "tzip"
    CompressedBinary,  // "bzip"
};

// The header's float size. It changes only how binary float lists are
// stored (4 or 8 bytes a value); text prints the same digits either way.
enum class FloatSize { Bits32, Bits64 };

// Serialise `model`. True on success; false with a one-line reason in `error`
// when the description cannot be written faithfully (an index out of range,
// an animated frame without a name, a non-finite number, ...).
bool Write(const xfile::ModelData& model, Encoding encoding, std::vector<uint8_t>& out,
           std::string& error, FloatSize floats = FloatSize::Bits32);

// Serialise and store in `path` (replacing it). False with a reason in `error`.
bool WriteFile(const xfile::ModelData& model, Encoding encoding, const std::string& path,
               std::string& error, FloatSize floats = FloatSize::Bits32);

// The MSZIP wrapping on its own: a 16-byte header followed by the compressed
// form of `stream` (the bytes that would follow the header uncompressed).
// `header` must be 16 bytes ("xof 0303tzip0032", "xof 0303bzip0064", ...).
bool Compress(const std::string& header, const std::vector<uint8_t>& stream,
              std::vector<uint8_t>& out, std::string& error);

}  // namespace xwriter
