// report_once.cpp: see report_once.h.
#include "diagnostics/report_once.h"

#include <cstdarg>
#include <cstddef>

namespace diagnostics {
namespace {

constexpr size_t RememberedRefusals = 64;
Refusal remembered[RememberedRefusals];
size_t rememberedCount = 0;  // entries in use, at most RememberedRefusals
size_t nextSlot = 0;         // ring position the next new refusal overwrites

}  // namespace

bool FirstRefusal(const char* operation, int handle, int index)
{
    // -1 is the failure value of an earlier call (a failed LoadModel,
    // AttachAnimation or FindFrame), which was reported when it happened.
    if (handle == -1 || index == -1) return false;
    for (size_t i = 0; i < rememberedCount; ++i) {
        const Refusal& r = remembered[i];
        if (r.operation == operation && r.handle == handle && r.index == index) return false;
    }
    remembered[nextSlot] = {operation, handle, index};
    nextSlot = (nextSlot + 1) % RememberedRefusals;
    if (rememberedCount < RememberedRefusals) ++rememberedCount;
    return true;
}

void ReportRefusal(Refusal refusal, const char* format, ...)
{
    if (!FirstRefusal(refusal.operation, refusal.handle, refusal.index)) return;
    va_list arguments;
    va_start(arguments, format);
    PlatformLogArguments(format, arguments);
    va_end(arguments);
}

void ForgetHandleRefusals(int handle)
{
    for (size_t i = 0; i < rememberedCount; ++i) {
        if (remembered[i].handle == handle) remembered[i].operation = nullptr;  // never matches again
    }
}

void ForgetOperationRefusals(const char* operation)
{
    for (size_t i = 0; i < rememberedCount; ++i) {
        if (remembered[i].operation == operation) remembered[i].operation = nullptr;
    }
}

void ForgetAllRefusals()
{
    rememberedCount = 0;
    nextSlot = 0;
}

}  // namespace diagnostics
