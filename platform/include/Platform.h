// Platform.h: the game library the character demo runs on.
//
// A small library for one-window 3D programs: a window with its message
// processing, keyboard and game pad input, a camera, .X model loading with
// skeletal animation, skinned drawing, and presentation paced to 60 frames a
// second. It is built on SDL2 and OpenGL 3.3 core (in a web browser, WebGL
// 2: see "In a browser"); none of their types appear here.
//
// Lifecycle
//   ChangeWindowMode(true)          optional, before InitPlatform
//   InitPlatform()                  opens the window; negative on failure
//   LoadModel(), AttachAnimation(), FindFrame(), SetDrawTarget(), camera...
//   while (ProcessMessages() == 0) {
//       ClearDrawTarget(); ReadInput(); ...; DrawModel(); PresentFrame();
//   }
//   EndPlatform()                   closes the window, releases every model
//
// Errors
//   No operation throws or aborts. A refused or failed call returns its
//   failure value (-1 for an int result or a time, an identity matrix for a
//   matrix query) and writes one line to stderr naming the operation, the
//   object (file name, handle, index) and the reason. Operations on an
//   invalid handle are refused the same way, so a program may pass a failed
//   handle on without testing it; a refusal repeated with the same operation,
//   handle and index is reported only once. A handle or index of -1 is the
//   failure value of an earlier call, reported when that call failed, so
//   calls given -1 are refused silently: a missing model file costs one line.
//
// Files
//   Model and texture files are opened only if they are regular files; a
//   named pipe or a device is refused without waiting on it. A model file's
//   16-byte header is checked before the rest is read, and the rest as it is
//   read (a text body holds no zero byte, a binary one is whole tokens, a
//   compressed one whole blocks, none claiming more bytes than the file has),
//   so a file is read only as far as it can be a model, whatever its size. A
//   compressed body may inflate to at most 64 times its size (at least
//   64 MiB, at most 1 GiB), so a small file cannot cost a gigabyte.
//   Numbers that are not finite (NaN, infinity, Microsoft's "1.#QNAN0",
//   "1.#IND00", "1.#INF00") or beyond a float's range are decided by what
//   they are for: in positions, frame matrices, skin weights and offsets and
//   animation keys they refuse the file, naming the line (or byte) where
//   they stand; in normals, texture coordinates, vertex colours and
//   materials they read as 0, and the load says once how many there were.
//   A pose that still overflows (huge but finite keys or matrices) never
//   reaches the GPU: DrawModel says so once and returns -1 while it lasts.
//
// Ending
//   Closing the window, SIGTERM, SIGINT and SIGHUP (the terminal closed) end
//   the run the same way: ProcessMessages returns -1 and the program ends in
//   its own order. When the X server goes away the program cannot go on: it
//   ends at once with one line and exit code 1.
//
// Handles
//   Models are plain int handles >= 0 into a fixed table; animation
//   attachments and frames are plain int indices within a model. A negative
//   handle or index means failure or absence.
//
// Conventions
//   World space is left-handed: X to the right of the viewer, Y up, Z away
//   from the viewer. Matrices are row-vector matrices (v' = v * M), stored row
//   by row with the translation in the last row, as in .X files. Angles are
//   radians. Animation time is in the model file's own ticks. Front faces
//   wind clockwise (back faces are culled). The light is fixed: one
//   directional light along normalize(1, -1, 1), white diffuse and specular,
//   ambient 0.33 in each channel.
//
// Textures
//   A material's texture file is looked for in the model file's folder: the
//   path as written (backslashes are separators), then its base name; each
//   exactly, then ignoring case; a name that is not UTF-8 also read as
//   Windows-1252. Nothing outside that folder is opened. A texture that is
//   not found or not decodable is reported once; its material draws untextured.
//   An image's size is read from its header before it is decoded. One of
//   more than 8192 x 8192 pixels is not decoded at all (untextured); one
//   larger than the driver takes (GL_MAX_TEXTURE_SIZE), or than what is left
//   of the 256 MiB of GPU memory a model's textures may take together (RGBA
//   with mipmaps: one 4096 x 4096 texture takes 85 MiB), is drawn halved as
//   often as it takes to fit, and says so once.
//
// Anti-aliasing
//   Chosen by the renderer, not by what the system offers. On a GPU, frames
//   are drawn into a 4x multisampled framebuffer that PresentFrame resolves
//   into the back buffer before the swap. On a software rasteriser (Mesa's
//   llvmpipe, softpipe or swrast, Microsoft's WARP: told from GL_RENDERER)
//   they are drawn straight into the back buffer, without anti-aliasing:
//   there multisampling would cost more than the rest of the frame. The
//   window's own framebuffer is never multisampled.
//
// Window size
//   The program always draws a 640x480 picture. If the window manager gives
//   the window another size (tiling managers do), or in full screen, the
//   picture is drawn as large as fits, its shape kept, centred, with the rest
//   of the window in the background colour; never larger than the driver
//   draws (GL_MAX_VIEWPORT_DIMS, GL_MAX_RENDERBUFFER_SIZE), the rest bars.
//   The window's maximum size is those limits; a window forced to more
//   pixels than the driver's largest viewport is asked back, and its frames
//   are drawn but not shown until it is (said once). On a high-density
//   desktop the window opens larger by the desktop's scale factor (on X11:
//   GDK_SCALE, or the Xft.dpi resource over 96) and the picture is drawn at
//   the full resolution of its pixels.
//
// Single copy
//   One copy of a program runs per user: InitPlatform refuses a second. The
//   lock is a file named after the executable in the user's own places,
//   found from the uid and the user database, never from the environment,
//   so a desktop, an ssh session, a cron job and sudo -E of one user all
//   meet on it: /run/user/UID (while the user has a session) and the cache
//   folder in the user's home (named with the host, so machines sharing a
//   home count their own copies), each used only when no one else can write
//   in it. Where neither can hold it the program runs without the check and
//   says so once. On Windows it is in %LOCALAPPDATA%.
//
// In a browser
//   The same program runs as a page (emscripten): the window is the page's
//   canvas, sized by the page's style and drawn at that size times the
//   browser's device pixel ratio, the picture fitted into it as above. The
//   frame loop blocks as everywhere: PresentFrame hands the frame to the
//   browser and returns at its next animation frame, which paces the loop
//   (to the display's rate; not at all while the page is hidden). Keys count
//   while the canvas has the keyboard (a click gives it); pads come through
//   the browser's Gamepad API. The single-copy rule means nothing in a page:
//   every page, every tab, runs a copy of its own. No signals; closing the
//   page ends the program with it. Diagnostics go to the browser's console,
//   and a failed start (no WebGL 2) is also shown on the page in the same
//   words. Files are read from the page's own file system, where the page
//   puts them (DxChara.x is packaged with it). A page has no GL but its
//   canvas's: an unseen run (below) draws on the canvas all the same.
//
// Pictures
//   A program that makes pictures rather than shows them (a model tool's
//   preview) calls ChangeToOffscreen before InitPlatform: it then draws the
//   same 640x480 picture unseen, needing no display and holding no lock, and
//   reads each frame with ReadFramePixels before presenting it (or instead).
//
// Threads
//   Every call must come from the thread that called InitPlatform.
//
// Software rasteriser
//   On Mesa's llvmpipe (no GPU: virtual machines, remote desktops, CI) the
//   driver's rasteriser threads are chosen for the window, since by default
//   it starts one per core and a small picture cannot keep them busy: waking
//   them costs more CPU than they save. Unless LP_NUM_THREADS is set already,
//   InitPlatform sets it before the driver starts, from the window's pixels:
//   0 (rasterised in the drawing thread) up to 640x480, else one thread per
//   640x480 worth of pixels, never more than the cores. A value the user set
//   always wins; a GPU's driver ignores the variable. (Measured and tested
//   with Mesa on Linux.)
//
// Environment
//   PLATFORM_NO_PACING=1 turns off the 60 Hz pacing of PresentFrame (for
//   benchmarks); frames are then presented as fast as the machine allows.
//   PLATFORM_TEST_SCRIPT=FILE, for end-to-end tests only: scripted key
//   presses, window close and frame captures by frame number (the format is
//   in platform/testscript/test_script.h).
//   PLATFORM_TEST_LOCK_FOLDER=DIR, for tests only: the single-copy lock in
//   DIR (a folder only this user can write in) instead of the user's own
//   places, so tests can run copies side by side (POSIX systems).
//   PLATFORM_TEST_MULTISAMPLE=1 or 0, for tests only: take the multisampled
//   path (1) or the direct one (0) whatever the renderer, read at
//   InitPlatform; so tests on a software rasteriser reach a GPU's path.
//   In a browser these are the page's Module.ENV, and PLATFORM_NO_PACING
//   does nothing (a page must give the browser every frame); a page's
//   Module.platformFrameGate, a function returning a promise, is waited for
//   instead of the animation frame (tests step frames with it).
//   SDL_VIDEODRIVER=offscreen (SDL's own variable) draws with no display at
//   all, unseen (tests, benchmarks). Without it (unset or empty) InitPlatform
//   needs a display and fails when none answers, rather than run on where no
//   one sees it.
#pragma once

// ---- Plain value types ------------------------------------------------------

struct Vec3 {
    float x, y, z;
};

// Row-vector 4x4 matrix: m[row][column], translation in m[3][0..2].
struct Matrix {
    float m[4][4];
};

// ---- Constants -----------------------------------------------------------

// Draw target code of the back buffer.
constexpr int ScreenBackBuffer = -2;

// Input source codes: the first game pad, the keyboard flag, and both together.
constexpr int InputPad1 = 0x0001;
constexpr int InputKeyboard = 0x1000;
constexpr int InputKeyboardAndPad1 = InputKeyboard | InputPad1;  // 0x1001

// Direction bits that ReadInput returns; other bits are never set.
typedef int DirectionBits;
enum DirectionBit : int {
    Down = 1,   // down arrow, keypad 2, pad Y axis positive
    Left = 2,   // left arrow, keypad 4, pad X axis negative
    Right = 4,  // right arrow, keypad 6, pad X axis positive
    Up = 8,     // up arrow, keypad 8, pad Y axis negative
};

// Animation source meaning "the model's own animation sets".
constexpr int AnimationSourceSelf = -1;

// ---- Window, messages and presentation -----------------------------------

// Choose a window (true) or full screen at the desktop's mode (false); before InitPlatform only. 0, or -1 when refused.
int ChangeWindowMode(bool windowed);
// Make the next InitPlatform draw unseen, for a program that makes pictures rather than shows them (a model tool's preview): exactly 640x480, never shown (SDL's offscreen driver, which needs no display; on Windows, which lacks it, a hidden window), no single-copy lock (it may run beside another copy or the program itself), no pacing, no signal handling; before InitPlatform only, for that run alone. 0, or -1 when refused.
int ChangeToOffscreen();
// Open the 640x480 window with its GL context, input and model system; one copy per user (see Single copy). 0, or -1 (no display, GL below 3.3 or no WebGL 2, another copy running: the diagnostic says which).
int InitPlatform();
// Handle pending window messages, waiting while minimised. 0 while the run may go on; -1 once the window was closed or SIGTERM/SIGINT/SIGHUP came (and from then on), or when not initialised.
int ProcessMessages();
// Show the frame (resolved first when multisampled), make sure it is drawn, and pace the loop to 60 presented frames a second (in a browser: to its animation frames). 0, or -1 when not initialised.
int PresentFrame();
// Copy the picture drawn so far (before PresentFrame) into rgba: 640x480 pixels, top row first, 4 bytes each (red, green, blue, 255), so size must be at least 1228800. 0, or -1 when not initialised or size is too small.
int ReadFramePixels(unsigned char* rgba, int size);
// Close the window and release every resource, models included. 0; harmless when not initialised.
int EndPlatform();

// ---- Input ---------------------------------------------------------------

// The direction bits held now for an input source (InputKeyboardAndPad1, ...; a pad axis counts past 35 % of full scale). 0 when none, not initialised or an unknown source.
DirectionBits ReadInput(int source);

// ---- Draw target, camera, clearing ---------------------------------------

// Draw into a target (ScreenBackBuffer) and reset the camera: 60 degree vertical field of view, from (0, 0, -1000) at the origin, near 10, far 10000. 0, or -1.
int SetDrawTarget(int target);
// Look from position at target, up along world Y (left-handed look-at). 0, or -1 when position == target, the view is vertical, or not initialised.
int SetCameraPositionAndTarget(Vec3 position, Vec3 target);
// Set the perspective projection's near and far clip distances. 0, or -1 when not 0 < near < far.
int SetCameraNearFar(float nearDistance, float farDistance);
// Set the colour that clearing uses, each channel 0..255 (clamped). 0, or -1 when not initialised.
int SetBackgroundColor(int red, int green, int blue);
// Clear colour and depth of the whole draw target. 0, or -1 when not initialised.
int ClearDrawTarget();

// ---- Models --------------------------------------------------------------

// Load a .X model file, a regular file (a relative path is taken from the working directory). Model handle >= 0, or -1.
int LoadModel(const char* path);
// Rotate the model about X, then Y, then Z by these radians (then translate) when drawn. 0, or -1 for an invalid model.
int SetModelRotation(int model, Vec3 radians);
// Place the model's origin at position when drawn. 0, or -1 for an invalid model.
int SetModelPosition(int model, Vec3 position);
// Draw the model, posed by its attached animation at its set time, with the default light. 0, or -1 (also while its pose or placement is not finite: not drawn).
int DrawModel(int model);

// ---- Animation -----------------------------------------------------------

// Attach animation set `animation` of `source` (AnimationSourceSelf, or another model: its frames matched by name if matchNames, else by index) at time 0; where several attachments animate a frame the latest wins. Attachment index >= 0 (reused once detached), or -1.
int AttachAnimation(int model, int animation, int source, bool matchNames);
// Length of an attached animation in the file's ticks. The length, or -1.0f.
float GetAnimationTotalTime(int model, int attachment);
// Set an attachment's playback time, clamped to [0, length]. 0, or -1.
int SetAnimationTime(int model, int attachment, float time);
// Detach an animation; it no longer poses the model. 0, or -1.
int DetachAnimation(int model, int attachment);

// ---- Frames --------------------------------------------------------------

// Index of the frame with this exact name. Frame index >= 0, or -1.
int FindFrame(int model, const char* name);
// A frame's local matrix with the attached animation applied at its time. The matrix, or identity when invalid.
Matrix GetFrameLocalMatrix(int model, int frame);
// Fix a frame's local matrix: no animation moves that frame any more, its children still animate. 0, or -1.
int SetFrameUserMatrix(int model, int frame, Matrix matrix);
