// main.cpp: character-model, the tool that gets a character into the demo.
//
//   character-model info FILE
//   character-model check FILE [--preview OUT.png]
//   character-model convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]
//   character-model import IN OUT.x --moving CLIP --standing CLIP [--clip NAME=SET:FROM-TO]...
//                          [--height 800] [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|-y|+z|-z|+x|-x]
//                          [--texture FILE] [--two-sided] [--force]
#include <cstdio>
#include <string>
#include <vector>

#include "subcommands.h"

namespace {

// Turns the command line into a call of one subcommand and returns that call's result as the exit
// code. main takes the first argument as the command and passes on the rest: info and check are
// matched by their exact argument count here, while convert and import get the whole list
// unchecked. What matches nothing ends with the usage on standard error and code 2.
const char* const Usage =
    "usage:\n"
    "  character-model info FILE       what a .X file holds: frames, meshes, textures, animation sets\n"
    "  character-model check FILE [--preview OUT.png]\n"
    "                                  whether the demo shows it as intended, rule by rule (exit 0: yes),\n"
    "                                  and a picture of it as the demo shows it\n"
    "  character-model convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]\n"
    "  character-model import IN OUT.x --moving CLIP --standing CLIP [--clip NAME=SET:FROM-TO]...\n"
    "                        [--height 800] [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|-y|+z|-z|+x|-x]\n"
    "                        [--texture FILE] [--two-sided] [--force]\n"
    "      IN: glTF, FBX, Collada or any format Assimp reads\n"
    "      CLIP: a set's index or name, SET:FROM-TO (a part of it, in its own key times), or a --clip NAME\n"
    "      import writes OUT, its textures and OUT-preview.png beside it, and replaces no other file\n"
    "      unless --force\n";

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The empty test comes first because args[0] does not exist in an empty vector. Help that was
    // asked for is a success, on standard output with 0; a call without arguments is a mistake, on
    // standard error with 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(Usage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // This has to be a copy: the erase moves the other arguments down one place, so a reference to
    // args[0] would then name the next one. After it, "check a.x --preview b.png" leaves three
    // entries, with the picture's path in args[2].
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "info" && args.size() == 1) return character_model::RunInfo(args[0]);
    if (command == "check" && args.size() == 1) return character_model::RunCheck(args[0]);
    if (command == "check" && args.size() == 3 && args[1] == "--preview")
        return character_model::RunCheck(args[0], args[2]);
    if (command == "convert") return character_model::RunConvert(args);
    if (command == "import") return character_model::RunImport(args);
    std::fprintf(stderr, "character-model: unknown command or wrong arguments: %s\n%s", command.c_str(), Usage);
    return 2;
}
