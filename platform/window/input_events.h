// input_events.h: how the window's message processing feeds ReadInput.
// Not part of the public interface.
#pragma once

#include <SDL.h>

namespace window {

// A pad axis sets its direction bit only past 35 % of full scale either way
// (11468 of 32767): worn sticks rest well inside that, and a deliberate push
// is well beyond it.
constexpr int PadDeadZone = 11468;

// After SDL's video is up: no keys held, no pad yet.
void OpenInput();
// After the first frame is shown: SDL's pad subsystems started and the first
// pad, if any, opened. Starting them costs a few milliseconds that the first
// picture need not wait for; a pad held at start-up counts from the second
// frame on. When SDL cannot start them, one diagnostic, and only the keyboard
// is read.
void StartPads();
// Key presses, focus changes and pads coming and going, as SDL reports them.
void HandleInputEvent(const SDL_Event& event);
// Before SDL goes: close the pad, forget everything.
void CloseInput();

}  // namespace window
