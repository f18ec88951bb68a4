// preview.h: a contact sheet of a DxChara.x as the demo shows it.
//
// The library's own renderer draws it, unseen (ChangeToOffscreen), from the
// demo's camera over its grey, after the demo's start-up: the standing set
// attached at time 0 and BasePoint pinned there. Eight cells, each half the
// demo's 640x480 and captioned: standing at its start and at a quarter, a
// half and three quarters of its set, then running a quarter into the
// moving set in each of the four main directions, turned as the demo turns
// it. A wrong facing, a mesh that vanishes when it turns, a spike or a
// missing texture shows before the demo runs.
#pragma once

#include <string>

namespace character_model {

// Draws `model` and writes the sheet to `png` (output_files.h: whole or not
// at all). False with a one-line reason; `seconds` gets the time it took.
bool WritePreview(const std::string& model, const std::string& png, std::string& error, double& seconds);

// Where import puts its preview: "hero/DxChara.x" -> "hero/DxChara-preview.png".
std::string PreviewBeside(const std::string& model);

}  // namespace character_model
