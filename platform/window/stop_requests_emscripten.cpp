// stop_requests_emscripten.cpp: a page has no signals and no console; closing
// the tab or leaving the page ends the program with it, and nothing of it
// needs ending in order (it holds nothing outside the page).
#include "window/stop_requests.h"

void window::ListenForStopRequests() {}
void window::InstallStopRequests(SDL_Window*) {}
void window::RemoveStopRequests() {}
bool window::StopRequestPending() { return false; }
