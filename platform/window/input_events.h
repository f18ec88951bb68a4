// input_events.h: how the window's message processing feeds ReadInput.
// Not part of the public interface.
#pragma once

#include <SDL.h>

namespace window {

// A pad axis sets its direction bit only past 35 % of full scale either way
// (11468 of 32767): worn sticks rest well inside that, and a deliberate push
// is well beyond it.
constexpr int PadDeadZone = 11468;

// After SDL is up: no keys held; the first pad, if any, opened.
void OpenInput();
// Key presses, focus changes and pads coming and going, as SDL reports them.
void HandleInputEvent(const SDL_Event& event);
// Before SDL goes: close the pad, forget everything.
void CloseInput();

}  // namespace window
