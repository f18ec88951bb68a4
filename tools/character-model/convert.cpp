// convert.cpp: a .X file rewritten in another encoding, through the
// project's own reader and writer. What the library reads is what is
// written, so converting back gives the same description bit for bit. The
// output is replaced only by a complete file (output_files.h).
#include "subcommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "output_files.h"
#include "xfile/xfile_reader.h"
#include "xwriter.h"

namespace character_model {

int RunConvert(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string format, floats = "32";
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--format" || args[i] == "--float") && i + 1 < args.size()) {
            (args[i] == "--format" ? format : floats) = args[i + 1];
            ++i;
        } else if (args[i].compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "character-model convert: unknown option %s\n", args[i].c_str());
            return 2;
        } else {
            files.push_back(args[i]);
        }
    }
    xwriter::Encoding encoding;
    if (format == "text") encoding = xwriter::Encoding::Text;
    else if (format == "binary") encoding = xwriter::Encoding::Binary;
    else if (format == "text-zip") encoding = xwriter::Encoding::CompressedText;
    else if (format == "binary-zip") encoding = xwriter::Encoding::CompressedBinary;
    else {
        std::fprintf(stderr, "character-model convert: --format must be text, binary, text-zip or binary-zip%s%s\n",
                     format.empty() ? "" : ", not ", format.c_str());
        return 2;
    }
    if (floats != "32" && floats != "64") {
        std::fprintf(stderr, "character-model convert: --float must be 32 or 64, not %s\n", floats.c_str());
        return 2;
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "character-model convert: give one input and one output file\n");
        return 2;
    }

    xfile::ModelData model;
    std::string error;
    if (!xfile::ReadFile(files[0], model, error)) {
        std::fprintf(stderr, "character-model: %s\n", error.c_str());
        return 1;
    }
    // What the reader could not resolve it has already left out: say so, since the copy lacks it.
    for (const std::string& warning : model.warnings)
        std::fprintf(stderr, "character-model: %s (left out of %s)\n", warning.c_str(), files[1].c_str());
    const xwriter::FloatSize size = floats == "64" ? xwriter::FloatSize::Bits64 : xwriter::FloatSize::Bits32;
    // The input is read whole before anything is written, and OUT is replaced
    // only by a complete file, so converting a file into itself is safe too.
    std::vector<uint8_t> bytes;
    if (!xwriter::Write(model, encoding, bytes, error, size)) {
        std::fprintf(stderr, "character-model: %s: %s\n", files[1].c_str(), error.c_str());
        return 1;
    }
    if (!WriteWholeFile(files[1], bytes, error)) {
        std::fprintf(stderr, "character-model: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace character_model
