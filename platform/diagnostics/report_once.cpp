// refusal_log.cpp: see refusal_log.h.
#include "diagnostics/report_once.h"

#include <cstddef>

namespace models {
namespace {

struct Refusal {
    const char* operation;
    int model;
    int index;
};

constexpr size_t RememberedRefusals = 64;
Refusal remembered[RememberedRefusals];
size_t rememberedCount = 0;  // entries in use, at most RememberedRefusals
size_t nextSlot = 0;         // ring position the next new refusal overwrites

}  // namespace

bool FirstRefusal(const char* operation, int model, int index)
{
    // -1 is the failure value of an earlier call (a failed LoadModel,
    // AttachAnimation or FindFrame), which was reported when it happened.
    if (model == -1 || index == -1) return false;
    for (size_t i = 0; i < rememberedCount; ++i) {
        const Refusal& r = remembered[i];
        if (r.operation == operation && r.model == model && r.index == index) return false;
    }
    remembered[nextSlot] = {operation, model, index};
    nextSlot = (nextSlot + 1) % RememberedRefusals;
    if (rememberedCount < RememberedRefusals) ++rememberedCount;
    return true;
}

void ForgetRefusals(int model)
{
    for (size_t i = 0; i < rememberedCount; ++i) {
        if (remembered[i].model == model) remembered[i].operation = nullptr;  // never matches again
    }
}

void ForgetAllRefusals()
{
    rememberedCount = 0;
    nextSlot = 0;
}

}  // namespace models
