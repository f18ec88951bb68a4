// subcommands.h: what each of character-model's subcommands does. Each
// returns the program's exit status: 0 success, 1 failure (the file is bad,
// or for check: the demo will not show it as intended), 2 bad arguments.
#pragma once

#include <string>
#include <vector>

namespace character_model {

// info FILE: the frame tree, meshes, materials and textures, animation sets.
int RunInfo(const std::string& path);

// check FILE: one line per rule the demo relies on.
int RunCheck(const std::string& path);

// convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]
int RunConvert(const std::vector<std::string>& args);

// import IN OUT.x --moving SET --standing SET [--height 800] [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|+z|...]
int RunImport(const std::vector<std::string>& args);

// The folder part of a path, with its trailing separator ("" for none).
std::string FolderOf(const std::string& path);

}  // namespace character_model
