// models.cpp: the model table and the public model, animation and frame
// operations.
//
// A model handle is the index of its slot in a fixed table; an attachment is
// the index of its slot in the model's small fixed table of attachments
// (detaching frees the slot, so the next attachment may reuse its index).
//
// Several attachments at once: they are applied in the order they were
// attached, each one overwriting the locals of the frames it animates, so for
// a frame that several animate the most recently attached one wins; a frame
// that none animates keeps its own matrix, and a pinned frame keeps its user
// matrix. There is no blending of weights.
//
// The pose is recomputed lazily: every change (time, attach, detach, user
// matrix) only marks it stale, and the next query (GetMeshMatrices when the
// model is drawn, or GetFrameLocalMatrix) brings it up to date once.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"
#include "diagnostics/log.h"
#include "models/animation_sampling.h"
#include "models/model_system.h"
#include "models/pose.h"
#include "diagnostics/report_once.h"
#include "models/transform_math.h"
#include "xfile/xfile_reader.h"

namespace models {
namespace {

using diagnostics::ReportRefusal;

constexpr int MaxAttachments = 8;  // per model; this program uses one at a time

// Refusal keys for reasons other than a bad handle or index, so that one
// reason already reported does not hide another for the same index.
const char BadSource[] = "AttachAnimation: source";
const char TableFull[] = "AttachAnimation: full";
const char NotANumber[] = "SetAnimationTime: NaN";

using PreparedSets = std::vector<PreparedSet>;

struct Attachment {
    bool used = false;
    // The source model's prepared sets, shared so the attachment stays valid
    // whatever happens to that model's slot.
    std::shared_ptr<const PreparedSets> sets;
    int set = -1;
    // For a set of another model: the frame of this model each channel
    // animates (-1 for none), resolved when attached. Empty for own sets.
    std::vector<int> targetFrames;
    float time = 0;
};

struct Slot {
    bool used = false;
    uint32_t serial = 0;
    std::unique_ptr<const xfile::ModelData> data;
    std::string folder;
    std::string name;  // as given to LoadModel, for diagnostics
    std::shared_ptr<const PreparedSets> sets;
    Attachment attachments[MaxAttachments];
    int attachOrder[MaxAttachments] = {};  // attachment indices, oldest first
    int attachCount = 0;
    Pose pose;
    bool poseStale = true;
    Vec3 rotation{0, 0, 0};
    Vec3 position{0, 0, 0};
};

Slot slots[MaxModels];
uint32_t lastSerial = 0;

bool IsLoaded(int model) { return model >= 0 && model < MaxModels && slots[model].used; }

// The slot of a valid handle; nullptr (and one diagnostic per operation and
// handle) otherwise.
Slot* ModelFor(const char* operation, int model)
{
    if (IsLoaded(model)) return &slots[model];
    ReportRefusal({operation, model},
                  model < 0 || model >= MaxModels ? "%s: model %d: not a model handle (a failed LoadModel gives -1)"
                                                  : "%s: model %d: no model is loaded with this handle",
                  operation, model);
    return nullptr;
}

Attachment* AttachmentFor(const char* operation, int model, Slot& slot, int attachment)
{
    if (attachment >= 0 && attachment < MaxAttachments && slot.attachments[attachment].used)
        return &slot.attachments[attachment];
    ReportRefusal({operation, model, attachment},
                  "%s: model %d (%s): attachment %d: no animation is attached with this index", operation, model,
                  slot.name.c_str(), attachment);
    return nullptr;
}

bool FrameValid(const char* operation, int model, const Slot& slot, int frame)
{
    if (frame >= 0 && frame < int(slot.data->frames.size())) return true;
    ReportRefusal({operation, model, frame}, "%s: model %d (%s): frame %d: no such frame (the model has %zu)",
                  operation, model, slot.name.c_str(), frame, slot.data->frames.size());
    return false;
}

void BringPoseUpToDate(Slot& slot)
{
    if (!slot.poseStale) return;
    PoseLayer layers[MaxAttachments];
    for (int i = 0; i < slot.attachCount; ++i) {
        const Attachment& a = slot.attachments[slot.attachOrder[i]];
        layers[i].set = &(*a.sets)[size_t(a.set)];
        layers[i].targetFrames = a.targetFrames.empty() ? nullptr : a.targetFrames.data();
        layers[i].time = a.time;
    }
    slot.pose.Compute(*slot.data, layers, slot.attachCount);
    slot.poseStale = false;
}

std::string FolderOf(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return "";
    if (separator == 0) return path.substr(0, 1);
    return path.substr(0, separator);
}

// For attaching another model's set: which of our frames each channel moves.
std::vector<int> TargetFrames(const PreparedSet& set, const xfile::ModelData& source,
                              const xfile::ModelData& target, bool matchNames)
{
    std::vector<int> frames;
    frames.reserve(set.channels.size());
    for (const PreparedChannel& channel : set.channels) {
        int found = -1;
        if (matchNames) {
            const std::string& name = source.frames[size_t(channel.frame)].name;
            for (size_t f = 0; f < target.frames.size() && !name.empty(); ++f) {
                if (target.frames[f].name == name) {
                    found = int(f);
                    break;
                }
            }
        } else if (channel.frame < int(target.frames.size())) {
            found = channel.frame;
        }
        frames.push_back(found);
    }
    return frames;
}

}  // namespace

const xfile::ModelData* GetData(int model) { return IsLoaded(model) ? slots[model].data.get() : nullptr; }

const std::string* GetFolder(int model) { return IsLoaded(model) ? &slots[model].folder : nullptr; }

uint32_t GetSerial(int model) { return IsLoaded(model) ? slots[model].serial : 0; }

bool GetPlacement(int model, Vec3& rotation, Vec3& position)
{
    if (!IsLoaded(model)) return false;
    rotation = slots[model].rotation;
    position = slots[model].position;
    return true;
}

const Matrix* GetMeshMatrices(int model, int mesh, int& count)
{
    count = 0;
    if (!IsLoaded(model)) return nullptr;
    Slot& slot = slots[model];
    if (mesh < 0 || mesh >= int(slot.data->meshes.size())) return nullptr;
    BringPoseUpToDate(slot);
    return slot.pose.MeshMatrices(mesh, count);
}

const char* NonFiniteFrame(int model)
{
    if (!IsLoaded(model)) return nullptr;
    Slot& slot = slots[model];
    BringPoseUpToDate(slot);
    int frame = slot.pose.FirstNonFiniteFrame();
    return frame < 0 ? nullptr : slot.data->frames[size_t(frame)].name.c_str();
}

const char* GetName(int model) { return IsLoaded(model) ? slots[model].name.c_str() : ""; }

void ReleaseAll()
{
    for (Slot& slot : slots) slot = Slot{};
    diagnostics::ForgetAllRefusals();
}

int AddModel(xfile::ModelData data, const std::string& folder, const std::string& name)
{
    for (size_t f = 0; f < data.frames.size(); ++f) {
        int parent = data.frames[f].parent;
        if (parent < -1 || parent >= int(f)) {
            PlatformLog("LoadModel: %s: frame %zu names parent %d, which does not come before it", name.c_str(), f,
                        parent);
            return -1;
        }
    }
    int model = 0;
    while (model < MaxModels && slots[model].used) ++model;
    if (model == MaxModels) {
        PlatformLog("LoadModel: %s: all %d model slots are in use", name.c_str(), MaxModels);
        return -1;
    }

    Slot& slot = slots[model];
    slot = Slot{};
    slot.used = true;
    slot.serial = ++lastSerial;
    if (slot.serial == 0) slot.serial = ++lastSerial;  // 0 means "invalid"
    auto owned = std::make_unique<xfile::ModelData>(std::move(data));
    slot.sets = std::make_shared<const PreparedSets>(PrepareAnimationSets(*owned));
    slot.pose.Build(*owned);
    slot.poseStale = false;  // Build leaves it in the file pose
    slot.data = std::move(owned);
    slot.folder = folder;
    slot.name = name;
    diagnostics::ForgetHandleRefusals(model);
    return model;
}

}  // namespace models

using namespace models;

int LoadModel(const char* path)
{
    if (path == nullptr || *path == '\0') {
        PlatformLog("LoadModel: no file name given");
        return -1;
    }
    xfile::ModelData data;
    std::string error;
    if (!xfile::ReadFile(path, data, error)) {
        if (error.empty()) error = std::string(path) + ": cannot be read";
        PlatformLog("LoadModel: %s", error.c_str());
        return -1;
    }
    // Names that match no frame are not fatal (real exporters write them),
    // but a user fixing their own model wants to know.
    for (const std::string& warning : data.warnings) PlatformLog("LoadModel: %s: %s", path, warning.c_str());
    return AddModel(std::move(data), FolderOf(path), path);
}

int SetModelRotation(int model, Vec3 radians)
{
    Slot* slot = ModelFor("SetModelRotation", model);
    if (!slot) return -1;
    slot->rotation = radians;
    return 0;
}

int SetModelPosition(int model, Vec3 position)
{
    Slot* slot = ModelFor("SetModelPosition", model);
    if (!slot) return -1;
    slot->position = position;
    return 0;
}

int AttachAnimation(int model, int animation, int source, bool matchNames)
{
    static const char* const Operation = "AttachAnimation";
    Slot* slot = ModelFor(Operation, model);
    if (!slot) return -1;

    Slot* sourceSlot = slot;
    if (source != AnimationSourceSelf && source != model) {
        if (!IsLoaded(source)) {
            ReportRefusal({BadSource, model, source},
                          "%s: model %d (%s): animation source %d is neither -1 (the model itself) nor a loaded model",
                          Operation, model, slot->name.c_str(), source);
            return -1;
        }
        sourceSlot = &slots[source];
    }
    if (animation < 0 || animation >= int(sourceSlot->sets->size())) {
        ReportRefusal({Operation, model, animation}, "%s: model %d (%s): no animation set %d in %s (it has %zu)",
                      Operation, model, slot->name.c_str(), animation, sourceSlot->name.c_str(),
                      sourceSlot->sets->size());
        return -1;
    }
    int index = 0;
    while (index < MaxAttachments && slot->attachments[index].used) ++index;
    if (index == MaxAttachments) {
        ReportRefusal({TableFull, model, animation},
                      "%s: model %d (%s): already %d animations attached; detach one first", Operation, model,
                      slot->name.c_str(), MaxAttachments);
        return -1;
    }

    Attachment& attachment = slot->attachments[index];
    attachment.used = true;
    attachment.sets = sourceSlot->sets;
    attachment.set = animation;
    attachment.time = 0;
    attachment.targetFrames.clear();
    if (sourceSlot != slot)
        attachment.targetFrames =
            TargetFrames((*attachment.sets)[size_t(animation)], *sourceSlot->data, *slot->data, matchNames);
    slot->attachOrder[slot->attachCount++] = index;
    slot->poseStale = true;
    return index;
}

float GetAnimationTotalTime(int model, int attachment)
{
    static const char* const Operation = "GetAnimationTotalTime";
    Slot* slot = ModelFor(Operation, model);
    if (!slot) return -1.0f;
    Attachment* a = AttachmentFor(Operation, model, *slot, attachment);
    if (!a) return -1.0f;
    return (*a->sets)[size_t(a->set)].length;
}

int SetAnimationTime(int model, int attachment, float time)
{
    static const char* const Operation = "SetAnimationTime";
    Slot* slot = ModelFor(Operation, model);
    if (!slot) return -1;
    Attachment* a = AttachmentFor(Operation, model, *slot, attachment);
    if (!a) return -1;
    if (std::isnan(time)) {
        ReportRefusal({NotANumber, model, attachment}, "%s: model %d (%s): attachment %d: the time is not a number",
                      Operation, model, slot->name.c_str(), attachment);
        return -1;
    }
    float length = (*a->sets)[size_t(a->set)].length;
    float clamped = time < 0 ? 0 : (time > length ? length : time);
    if (clamped != a->time) {
        a->time = clamped;
        slot->poseStale = true;
    }
    return 0;
}

int DetachAnimation(int model, int attachment)
{
    static const char* const Operation = "DetachAnimation";
    Slot* slot = ModelFor(Operation, model);
    if (!slot) return -1;
    Attachment* a = AttachmentFor(Operation, model, *slot, attachment);
    if (!a) return -1;
    *a = Attachment{};
    int kept = 0;
    for (int i = 0; i < slot->attachCount; ++i) {
        if (slot->attachOrder[i] != attachment) slot->attachOrder[kept++] = slot->attachOrder[i];
    }
    slot->attachCount = kept;
    slot->poseStale = true;
    return 0;
}

int FindFrame(int model, const char* name)
{
    static const char* const Operation = "FindFrame";
    Slot* slot = ModelFor(Operation, model);
    if (!slot) return -1;
    if (name == nullptr || *name == '\0') {
        PlatformLog("%s: model %d (%s): no frame name given", Operation, model, slot->name.c_str());
        return -1;
    }
    const std::vector<xfile::Frame>& frames = slot->data->frames;
    for (size_t f = 0; f < frames.size(); ++f) {
        if (frames[f].name == name) return int(f);
    }
    PlatformLog("%s: model %d (%s): no frame named \"%s\"", Operation, model, slot->name.c_str(), name);
    return -1;
}

Matrix GetFrameLocalMatrix(int model, int frame)
{
    static const char* const Operation = "GetFrameLocalMatrix";
    Slot* slot = ModelFor(Operation, model);
    if (!slot || !FrameValid(Operation, model, *slot, frame)) return IdentityMatrix();
    BringPoseUpToDate(*slot);
    return slot->pose.Local(frame);
}

int SetFrameUserMatrix(int model, int frame, Matrix matrix)
{
    static const char* const Operation = "SetFrameUserMatrix";
    Slot* slot = ModelFor(Operation, model);
    if (!slot || !FrameValid(Operation, model, *slot, frame)) return -1;
    slot->pose.Pin(frame, matrix);
    slot->poseStale = true;
    return 0;
}
