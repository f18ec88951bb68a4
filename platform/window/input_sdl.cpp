// input_sdl.cpp: direction bits from the keyboard and the first game pad.
//
// Key state is kept from the window's key events rather than read from SDL's
// keyboard snapshot, so that events pushed by tests or scripts count exactly
// like real key presses. Keys are matched by scancode, the physical key, so
// the keypad arrows work whether NumLock is on or off.
//
// The first game pad is the joystick at SDL's device index 0, chosen again
// whenever a pad is added or removed; pads are read once the first frame is
// shown (StartPads). A pad SDL knows as a game controller is
// read through its mapping (left stick); any other joystick by its axes 0 and
// 1. Hats, the D-pad and buttons never count.
#include "Platform.h"
#include "diagnostics/log.h"
#include "diagnostics/report_once.h"
#include "window/input_events.h"

namespace window {
namespace {

struct KeyBinding {
    SDL_Scancode key;
    DirectionBit bit;
};

const KeyBinding KeyBindings[] = {
    {SDL_SCANCODE_DOWN, Down},   {SDL_SCANCODE_KP_2, Down},  {SDL_SCANCODE_LEFT, Left}, {SDL_SCANCODE_KP_4, Left},
    {SDL_SCANCODE_RIGHT, Right}, {SDL_SCANCODE_KP_6, Right}, {SDL_SCANCODE_UP, Up},     {SDL_SCANCODE_KP_8, Up},
};
constexpr int KeyCount = sizeof KeyBindings / sizeof KeyBindings[0];

// Between Open and Close: ReadInput answers only then.
bool inputOpen = false;
bool keyHeld[KeyCount];

struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // the controller's own when controller is set
    SDL_JoystickID id = -1;
    int axes = 0;  // axes the joystick has, so absent ones are never asked for
};
Pad pad;

// Refusals of ReadInput, each reported once while the platform is open (or
// closed): a program asking every frame should not flood the log.
const char ReadInputClosed[] = "ReadInput: closed";
const char ReadInputBadSource[] = "ReadInput: source";

void ForgetInputRefusals()
{
    diagnostics::ForgetOperationRefusals(ReadInputClosed);
    diagnostics::ForgetOperationRefusals(ReadInputBadSource);
}

void ClosePad()
{
    if (pad.controller)
        SDL_GameControllerClose(pad.controller);
    else if (pad.joystick)
        SDL_JoystickClose(pad.joystick);
    pad = Pad();
}

void ChooseFirstPad()
{
    SDL_JoystickID wanted = SDL_NumJoysticks() > 0 ? SDL_JoystickGetDeviceInstanceID(0) : -1;
    if (wanted == pad.id && (pad.joystick || wanted < 0)) return;
    ClosePad();
    if (wanted < 0) return;

    Pad opened;
    if (SDL_IsGameController(0)) {
        opened.controller = SDL_GameControllerOpen(0);
        if (opened.controller) opened.joystick = SDL_GameControllerGetJoystick(opened.controller);
    } else {
        opened.joystick = SDL_JoystickOpen(0);
    }
    if (!opened.joystick) {
        const char* name = SDL_JoystickNameForIndex(0);  // null for a pad without a name
        PlatformLog("game pad 0 (%s) cannot be opened, its input is ignored: %s", name ? name : "unnamed",
                    SDL_GetError());
        if (opened.controller) SDL_GameControllerClose(opened.controller);
        return;
    }
    opened.id = SDL_JoystickInstanceID(opened.joystick);
    opened.axes = SDL_JoystickNumAxes(opened.joystick);
    pad = opened;
}

int AxisBits(int value, DirectionBit negative, DirectionBit positive)
{
    if (value < -PadDeadZone) return negative;
    if (value > PadDeadZone) return positive;
    return 0;
}

int PadBits()
{
    if (pad.controller)
        return AxisBits(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX), Left, Right) |
               AxisBits(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY), Up, Down);
    int bits = 0;
    if (pad.axes > 0) bits |= AxisBits(SDL_JoystickGetAxis(pad.joystick, 0), Left, Right);
    if (pad.axes > 1) bits |= AxisBits(SDL_JoystickGetAxis(pad.joystick, 1), Up, Down);
    return bits;
}

int KeyBits()
{
    int bits = 0;
    for (int i = 0; i < KeyCount; ++i)
        if (keyHeld[i]) bits |= KeyBindings[i].bit;
    return bits;
}

// Forget every held key (the window lost the keyboard, or input closes).
void ClearKeys()
{
    for (bool& held : keyHeld) held = false;
}

void SetKey(SDL_Scancode key, bool held)
{
    for (int i = 0; i < KeyCount; ++i)
        if (KeyBindings[i].key == key) keyHeld[i] = held;
}

}  // namespace

void OpenInput()
{
    ClearKeys();
    ForgetInputRefusals();
    inputOpen = true;
}

void StartPads()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        PlatformLog("game pads cannot be read, only the keyboard: SDL cannot start them: %s", SDL_GetError());
        return;
    }
    ChooseFirstPad();
}

void HandleInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        SetKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
        break;
    case SDL_WINDOWEVENT:
        // The key-up of a key released elsewhere never arrives.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ClearKeys();
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        ChooseFirstPad();
        break;
    default:
        break;
    }
}

void CloseInput()
{
    inputOpen = false;
    ClosePad();
    ClearKeys();
    ForgetInputRefusals();
}

}  // namespace window

DirectionBits ReadInput(int source)
{
    if (!window::inputOpen) {
        diagnostics::ReportRefusal({window::ReadInputClosed}, "ReadInput: the platform is not initialised");
        return 0;
    }
    switch (source) {
    case InputKeyboardAndPad1:
        return window::KeyBits() | window::PadBits();
    case InputKeyboard:
        return window::KeyBits();
    case InputPad1:
        return window::PadBits();
    default:
        diagnostics::ReportRefusal({window::ReadInputBadSource},
                                   "ReadInput: unknown input source 0x%x (known: 0x%x, 0x%x, 0x%x)",
                                   static_cast<unsigned>(source), InputKeyboardAndPad1, InputKeyboard, InputPad1);
        return 0;
    }
}
