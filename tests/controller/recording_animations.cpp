// recording_animations.cpp: see recording_animations.h.
#include "recording_animations.h"

#include "Platform.h"

namespace recording {
namespace {
std::vector<float> lengths;
std::vector<int> attachedAnimation;  // attachment index -> animation index, -1 once detached
std::vector<Call> calls;
}  // namespace

// Attachment numbers start again at 0 after this, so those handed out earlier must not be used any
// more.
void Reset(std::vector<float> newLengths)
{
    lengths = std::move(newLengths);
    attachedAnimation.clear();
    calls.clear();
}
const std::vector<Call>& Calls() { return calls; }
// Lengths and attachments stay, so a test can drop the start-up calls and go on with the same
// state.
void ClearCalls() { calls.clear(); }

}  // namespace recording

using namespace recording;

int AttachAnimation(int model, int animation, int source, bool)
{
    // Recorded before the checks, so refused calls show up too; source and the last argument are
    // not kept.
    calls.push_back({"attach", model, animation});
    if (model < 0 || source != AnimationSourceSelf || animation < 0 || animation >= int(lengths.size())) return -1;
    attachedAnimation.push_back(animation);
    return int(attachedAnimation.size()) - 1;
}

float GetAnimationTotalTime(int model, int attachment)
{
    calls.push_back({"total", model, attachment});
    if (model < 0 || attachment < 0 || attachment >= int(attachedAnimation.size()) || attachedAnimation[attachment] < 0)
        return -1.0f;
    return lengths[attachedAnimation[attachment]];
}

int DetachAnimation(int model, int attachment)
{
    calls.push_back({"detach", model, attachment});
    if (model < 0 || attachment < 0 || attachment >= int(attachedAnimation.size()) || attachedAnimation[attachment] < 0)
        return -1;
    // The slot is marked, not erased, so other attachment numbers stay valid and none is reused:
    // attach, detach, attach gives 0, then 1.
    attachedAnimation[attachment] = -1;
    return 0;
}
