// test_script.h: a test-only script of input, capture and close actions.
//
// End-to-end tests start the real program with PLATFORM_TEST_SCRIPT naming a
// file of actions, so they can drive it frame by frame without a display
// server. Each line is "<frame> <action> [argument]"; '#' starts a comment.
//
//   <frame>  the number of the ProcessMessages call the action belongs to
//            (0 = the first call, before the first frame is drawn);
//            capture actions belong to the PresentFrame that follows it
//   keydown KEY / keyup KEY    KEY: Up Down Left Right KP2 KP4 KP6 KP8
//   capture FILE.png           the back buffer of that frame, as PNG
//   stamp FILE                 the wall-clock time (ns since the epoch) just
//                              after that frame was presented, as text
//   close                      as if the user closed the window
//
// Key and close actions enter SDL's event queue like real ones, so they go
// through the same message processing. Without the variable nothing happens
// and nothing is read. A script that cannot be read or parsed stops
// InitPlatform with a diagnostic, so a broken test fails loudly. The script
// is read, and captures and stamps written, under the library's file rules:
// regular files only (a named pipe is never waited on, a device never
// written); a capture or stamp that cannot be written says so, and the run
// goes on.
#pragma once

namespace testscript {

// Reads the script named by PLATFORM_TEST_SCRIPT, if any. False on a bad script.
bool Load();
// Pushes this ProcessMessages call's key and close events; call before draining.
void BeforeProcessMessages();
// Writes this frame's captures; call with the back buffer complete, before the swap.
void BeforePresent(int drawableWidth, int drawableHeight);
// Writes this frame's stamps and counts the frame; call right after the swap.
void AfterPresent();
// Forget the script.
void Unload();

}  // namespace testscript
