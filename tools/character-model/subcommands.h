// subcommands.h: what each of character-model's subcommands does. Each
// returns the program's exit status: 0 success, 1 failure (the file is bad,
// or for check: the demo will not show it as intended), 2 bad arguments.
#pragma once

#include <string>
#include <vector>

namespace character_model {

// info FILE: the frame tree, meshes, materials and textures, animation sets.
int RunInfo(const std::string& path);

// check FILE [--preview OUT.png]: one line per rule the demo relies on, and
// the preview picture (preview.h) when asked for.
int RunCheck(const std::string& path, const std::string& preview = "");

// convert IN OUT --format text|binary|text-zip|binary-zip [--float 32|64]
int RunConvert(const std::vector<std::string>& args);

// import IN OUT.x --moving CLIP --standing CLIP [--clip NAME=SET:FROM-TO]... [--height 800]
//   [--front auto|-z|+z|-x|+x|-y|+y] [--up +y|+z|...] [--texture FILE] [--two-sided] [--force]
int RunImport(const std::vector<std::string>& args);

// The folder part of a path, with its trailing separator ("" for none).
std::string FolderOf(const std::string& path);

}  // namespace character_model
