// main.cpp: writes the bundled character. Usage:
//   dxchara-generator <output.x> [text|binary|tzip|bzip]
#include <cstdio>
#include <cstring>
#include <string>

#include "character.h"
#include "xwriter.h"

// Turns the command line into an encoding, builds the character in memory and writes it to the
// given path. The exit code is 0 on success, 1 when building or writing fails, and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output.x> [text|binary|tzip|bzip]\n", argv[0]);
        return 2;
    }
    xwriter::Encoding encoding = xwriter::Encoding::Text;
    if (argc == 3) {
        const std::string name = argv[2];
        if (name == "text") encoding = xwriter::Encoding::Text;
        else if (name == "binary") encoding = xwriter::Encoding::Binary;
        else if (name == "tzip") encoding = xwriter::Encoding::CompressedText;
        else if (name == "bzip") encoding = xwriter::Encoding::CompressedBinary;
        else {
            std::fprintf(stderr, "dxchara-generator: unknown encoding \"%s\" (text, binary, tzip or bzip)\n", argv[2]);
            return 2;
        }
    }
    xfile::ModelData model;
    std::string error;
    // The || stops at the first failure, so WriteFile does not run on a model whose build failed.
    // Both steps share one error string.
    if (!bundled_character::BuildCharacter(model, error) || !xwriter::WriteFile(model, encoding, argv[1], error)) {
        std::fprintf(stderr, "dxchara-generator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
