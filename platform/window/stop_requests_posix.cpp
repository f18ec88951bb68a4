// stop_requests_posix.cpp: SDL's signal handlers already turn SIGTERM and
// SIGINT into SDL_QUIT (see stop_requests.h); nothing more to do.
#include "window/stop_requests.h"

void stoprequests::Install(SDL_Window*) {}
void stoprequests::Remove() {}
