// clips.h: the animations import plays as moving and standing, chosen as a
// whole set or as a clip cut from one.
//
// Many game characters keep every animation on one timeline (stand, walk,
// sit, ... one after the other); the user picks a part of it by the set's own
// key times, as `info` and import's listing show them:
//
//   2            set 2
//   Run          the set named Run
//   0:168-187    set 0 from its key 168 to its key 187
//   168-187      the same, when the file has one set
//   walk         a clip named on the command line (--clip walk=0:168-187)
//
// A cut clip starts at time 0. When its last pose is not its first, it is
// closed: one key interval after its end it returns to its first pose (the
// travel carried on BasePoint goes on instead), so the demo's wrap from the
// end back to 0 shows no jump.
#pragma once

#include <string>
#include <vector>

#include "assimp_scene.h"
#include "xfile/model_data.h"

namespace character_model {

// A chosen animation: a whole set, or a clip of one.
struct ClipChoice {
    int set = -1;
    bool cut = false;
    double from = 0, to = 0;  // in the set's own ticks (SourceSet), when cut
    std::string name;         // the clip's name (its own, or made from the spec)
};

// A clip named with --clip NAME=SET:FROM-TO.
struct NamedClip {
    std::string name;
    ClipChoice clip;
};

// Reads `spec` as above. False with a one-line reason in `error`.
bool ParseClip(const std::string& spec, const SourceScene& scene, const std::vector<NamedClip>& named,
               ClipChoice& clip, std::string& error);
// Reads "NAME=SET:FROM-TO" (the value of --clip).
bool ParseNamedClip(const std::string& value, const SourceScene& scene, const std::vector<NamedClip>& named,
                    NamedClip& clip, std::string& error);

// The part of `set` between the clip's ends, keys shifted to start at 0,
// each track given a key at both ends (its value there) when it has none.
xfile::AnimationSet CutClip(const xfile::AnimationSet& set, const SourceSet& about, const ClipChoice& clip);

// Closes a cut clip's loop as above; `basePoint` is the frame carrying its
// travel (-1 for none). Says so in `notes` when it added the closing keys.
void CloseLoop(xfile::AnimationSet& set, int basePoint, std::vector<std::string>& notes);

// One line per set, for choosing: index, name, key range, key count and rate.
std::vector<std::string> DescribeSets(const SourceScene& scene);

}  // namespace character_model
