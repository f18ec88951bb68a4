// main.cpp: character-model, the tool that gets a character into the demo.
//
//   character-model info FILE
//   character-model check FILE
//   character-model convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]
//   character-model import IN OUT.x --moving SET --standing SET [--height 800]
//                          [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|-y|+z|-z|+x|-x]
#include <cstdio>
#include <string>
#include <vector>

#include "subcommands.h"

namespace {

const char* const Usage =
    "usage:\n"
    "  character-model info FILE       what a .X file holds: frames, meshes, textures, animation sets\n"
    "  character-model check FILE      whether the demo shows it as intended, rule by rule (exit 0: yes)\n"
    "  character-model convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]\n"
    "  character-model import IN OUT.x --moving SET --standing SET [--height 800]\n"
    "                        [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|-y|+z|-z|+x|-x]\n"
    "      IN: glTF, FBX, Collada or any format Assimp reads; SET: an animation's index or name\n";

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(Usage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if ((command == "info" || command == "check") && args.size() == 1)
        return command == "info" ? character_model::RunInfo(args[0]) : character_model::RunCheck(args[0]);
    if (command == "convert") return character_model::RunConvert(args);
    if (command == "import") return character_model::RunImport(args);
    std::fprintf(stderr, "character-model: unknown command or wrong arguments: %s\n%s", command.c_str(), Usage);
    return 2;
}
