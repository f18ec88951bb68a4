// import_unavailable.cpp: the import subcommand of a build without Assimp.
#include <cstdio>

#include "subcommands.h"

namespace character_model {

int RunImport(const std::vector<std::string>&)
{
    std::fprintf(stderr, "character-model import: this build has no importer: install Assimp "
                         "(tools/install-packages.sh libassimp-dev, or `make tool`) and build again\n");
    return 1;
}

}  // namespace character_model
