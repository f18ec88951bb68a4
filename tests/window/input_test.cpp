// input_test.cpp: ReadInput's direction bits from key events and from a
// virtual game pad, through the real message processing.
#include <algorithm>
#include <memory>
#include <string>

#include "window/input_events.h"
#include "window_test_support.h"

namespace {

// Feeds made-up key events and SDL virtual joysticks to the platform and checks the direction bits
// ReadInput gives back. A key event or stick position is set first and ProcessMessages is run
// before the bits are read. The Input tests cover the keyboard. The Pad tests each run for two
// kinds of joystick, after a first PresentFrame, and PadStart opens the platform itself to check
// what happens before that frame.
struct KeyCase {
    SDL_Scancode key;
    int bit;
};

// Order matters: each direction has its arrow key and then its keypad key, and
// BothKeysOfARowHoldTheBitUntilBothAreUp finds them by index. Row 1, for example, is Keys[2] and
// Keys[3], Left and keypad 4.
const KeyCase Keys[] = {
    {SDL_SCANCODE_DOWN, Down},   {SDL_SCANCODE_KP_2, Down},  {SDL_SCANCODE_LEFT, Left}, {SDL_SCANCODE_KP_4, Left},
    {SDL_SCANCODE_RIGHT, Right}, {SDL_SCANCODE_KP_6, Right}, {SDL_SCANCODE_UP, Up},     {SDL_SCANCODE_KP_8, Up},
};

class Input : public OpenPlatform {
protected:
    // For tests that need the key to take effect at once. To put several events into one
    // ProcessMessages call, use PushKey directly.
    void Key(SDL_Scancode key, bool down)
    {
        PushKey(key, down);
        ASSERT_EQ(ProcessMessages(), 0);
    }
};

TEST_F(Input, EachKeySetsItsBitWhileHeld)
{
    for (const KeyCase& k : Keys) {
        SCOPED_TRACE(SDL_GetScancodeName(k.key));
        Key(k.key, true);
        EXPECT_EQ(ReadInput(InputKeyboard), k.bit);
        EXPECT_EQ(ReadInput(InputKeyboardAndPad1), k.bit);
        EXPECT_EQ(ReadInput(InputPad1), 0);
        Key(k.key, false);
        EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0);
    }
}

TEST_F(Input, BothKeysOfARowHoldTheBitUntilBothAreUp)
{
    for (int row = 0; row < 4; ++row) {
        const KeyCase& arrow = Keys[2 * row];
        const KeyCase& keypad = Keys[2 * row + 1];
        SCOPED_TRACE(SDL_GetScancodeName(arrow.key));
        Key(arrow.key, true);
        Key(keypad.key, true);
        EXPECT_EQ(ReadInput(InputKeyboard), arrow.bit);
        Key(arrow.key, false);
        EXPECT_EQ(ReadInput(InputKeyboard), arrow.bit);  // the keypad key still holds it
        Key(keypad.key, false);
        EXPECT_EQ(ReadInput(InputKeyboard), 0);
    }
}

TEST_F(Input, KeysCombine)
{
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_KP_8, true);
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), Left | Up);
    Key(SDL_SCANCODE_KP_6, true);
    Key(SDL_SCANCODE_DOWN, true);
    // Opposite directions do not cancel each other: all four bits can be set together.
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), Left | Up | Right | Down);
    Key(SDL_SCANCODE_LEFT, false);
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), Up | Right | Down);
}

TEST_F(Input, SeveralEventsInOneCallAllCount)
{
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_RIGHT, true);
    // Up goes down and up again before the bits are read, so only Right is left. The events must
    // be applied in the order they were pushed.
    PushKey(SDL_SCANCODE_UP, false);
    ASSERT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(ReadInput(InputKeyboard), Right);
}

TEST_F(Input, OtherKeysAndUnknownSourcesGiveNothing)
{
    for (SDL_Scancode other : {SDL_SCANCODE_KP_5, SDL_SCANCODE_W, SDL_SCANCODE_2, SDL_SCANCODE_NUMLOCKCLEAR})
        Key(other, true);
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0);

    // Up is held so that the zeros below come from the unknown source and not from an idle
    // keyboard.
    Key(SDL_SCANCODE_UP, true);
    testing::internal::CaptureStderr();
    for (int source : {0, 0x0002, 0x1002, 0x2000, -1}) EXPECT_EQ(ReadInput(source), 0) << source;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ReadInput: unknown input source 0x0"), std::string::npos) << log;
    // Five calls with five different unknown values must give one line, and the check above shows
    // that it names the first value, 0.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "said once, not per call: " << log;
}

TEST_F(Input, LosingFocusReleasesHeldKeys)
{
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_KP_8, true);
    // Neither key gets a key-up event in this test: the loss of focus alone has to clear both.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0);
}

TEST_F(Input, KeysHeldInOneRunAreGoneInTheNext)
{
    Key(SDL_SCANCODE_LEFT, true);
    // Left is still down when the platform closes, so the next run must start from a cleared
    // state.
    EndPlatform();
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(ReadInput(InputKeyboard), 0);
}

// ---- Game pads -----------------------------------------------------------

// A virtual pad as SDL sees a real one. The test keeps its own handle to set
// the stick; ProcessMessages sees it arrive and go.
class VirtualPad {
public:
    // If attaching or opening fails, joystick_ stays null and id_ is -1. Tests assert Attached()
    // before they move the stick, since Axis, Hat and Button do not check the handle.
    explicit VirtualPad(SDL_JoystickType type)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = type;
        // The controller kind gets SDL's full set of axes and buttons; the plain kind has just the
        // two axes the tests move.
        desc.naxes = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_AXIS_MAX : 2;
        desc.nbuttons = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_MAX : 4;
        desc.nhats = 1;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        // The index from attaching is only a place in SDL's current list and can shift when
        // another pad goes. The instance id stays the same, so Detach searches by it.
        id_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
    }
    ~VirtualPad() { Detach(); }
    bool Attached() const { return joystick_ != nullptr; }
    void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void Hat(Uint8 value) { SDL_JoystickSetVirtualHat(joystick_, 0, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
    void Detach()
    {
        // Lets a test detach early: the destructor calls this again and then finds nothing to do.
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        joystick_ = nullptr;
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// The edge belongs to the dead zone: a stick at exactly PadDeadZone still reads as centred, and
// one step further sets the bit.
constexpr Sint16 Past = window::PadDeadZone + 1;
constexpr Sint16 Within = window::PadDeadZone;

struct AxisCase {
    int axis;
    Sint16 value;
    int bits;
};

// For both axes: the two extremes, the last value inside the dead zone and the first outside it on
// either side, and the centre. -32768 has no positive counterpart in 16 bits, so negating it in a
// Sint16 would go wrong.
const AxisCase AxisCases[] = {
    {0, -32768, Left}, {0, -Past, Left}, {0, -Within, 0}, {0, 0, 0}, {0, Within, 0}, {0, Past, Right}, {0, 32767, Right},
    {1, -32768, Up},   {1, -Past, Up},   {1, -Within, 0}, {1, 0, 0}, {1, Within, 0}, {1, Past, Down},  {1, 32767, Down},
};

// Both kinds: a plain joystick (axes 0 and 1) and one SDL maps as a game
// controller (left stick). Pads are read once the first frame is shown.
class Pad : public OpenPlatform, public testing::WithParamInterface<SDL_JoystickType> {
protected:
    void SetUp() override
    {
        OpenPlatform::SetUp();
        ASSERT_EQ(PresentFrame(), 0);
    }
    void Pump() { ASSERT_EQ(ProcessMessages(), 0); }
};

// A plain TEST, because it must look at SDL between InitPlatform and the first PresentFrame, which
// the Pad fixture has already passed when a test body starts.
TEST(PadStart, WaitsForTheFirstFrameInEveryRun)
{
    const Uint32 pads = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "a run after EndPlatform");
        ASSERT_EQ(InitPlatform(), 0);
        // SDL_WasInit returns those of the asked subsystems that are running: 0 means neither, and
        // pads means both. In the second run the 0 also shows that EndPlatform shut them down.
        EXPECT_EQ(SDL_WasInit(pads), 0u) << "the first picture does not wait for the pads";
        EXPECT_EQ(ReadInput(InputPad1), 0);
        ASSERT_EQ(PresentFrame(), 0);
        EXPECT_EQ(SDL_WasInit(pads), pads);
        VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
        ASSERT_TRUE(pad.Attached()) << SDL_GetError();
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
        ASSERT_EQ(ProcessMessages(), 0);
        EXPECT_EQ(ReadInput(InputPad1), Left);
        // Detached while the joystick subsystem is still up, since EndPlatform closes it before
        // the destructor runs.
        pad.Detach();
        EndPlatform();
    }
}

TEST_P(Pad, StickPastTheDeadZoneSetsItsBit)
{
    VirtualPad pad(GetParam());
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    Pump();
    for (const AxisCase& c : AxisCases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.value);
        pad.Axis(c.axis, c.value);
        Pump();
        EXPECT_EQ(ReadInput(InputPad1), c.bits);
        EXPECT_EQ(ReadInput(InputKeyboardAndPad1), c.bits);
        EXPECT_EQ(ReadInput(InputKeyboard), 0);
        // Takes effect with the next case's Pump. Without it, axis 0 would still be at 32767 when
        // the axis 1 cases begin, and the first of them would read Right | Up instead of Up.
        pad.Axis(c.axis, 0);
    }
    pad.Axis(0, -32768);
    pad.Axis(1, 32767);
    Pump();
    EXPECT_EQ(ReadInput(InputPad1), Left | Down);
}

TEST_P(Pad, HatAndButtonsDoNotCount)
{
    VirtualPad pad(GetParam());
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    Pump();
    for (Uint8 hat : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT, SDL_HAT_LEFTUP}) {
        pad.Hat(hat);
        Pump();
        EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0) << int(hat);
    }
    pad.Hat(SDL_HAT_CENTERED);
    // The plain joystick was made with four buttons, and the D-pad's button numbers lie beyond
    // them.
    if (GetParam() == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        for (int button : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT}) {
            pad.Button(button, true);
            Pump();
            EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0) << "D-pad button " << button;
            pad.Button(button, false);
        }
    }
}

TEST_P(Pad, KeyboardAndPadAreOredTogether)
{
    VirtualPad pad(GetParam());
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    pad.Axis(0, -32768);
    PushKey(SDL_SCANCODE_DOWN, true);
    // Keypad 4 gives Left just as the stick does: the shared bit must come out once, as with | and
    // not with +.
    PushKey(SDL_SCANCODE_KP_4, true);
    Pump();
    EXPECT_EQ(ReadInput(InputKeyboardAndPad1), Left | Down);
    EXPECT_EQ(ReadInput(InputKeyboard), Left | Down);
    EXPECT_EQ(ReadInput(InputPad1), Left);
}

TEST_P(Pad, PadsComeAndGoWhileRunning)
{
    EXPECT_EQ(ReadInput(InputPad1), 0);
    // Held by pointer so that it can be unplugged in the middle of the test, while second stays
    // attached.
    auto first = std::make_unique<VirtualPad>(GetParam());
    ASSERT_TRUE(first->Attached()) << SDL_GetError();
    VirtualPad second(GetParam());
    ASSERT_TRUE(second.Attached()) << SDL_GetError();
    second.Axis(0, 32767);
    Pump();
    EXPECT_EQ(ReadInput(InputPad1), 0) << "only the first pad counts";
    first->Axis(1, -32768);
    Pump();
    EXPECT_EQ(ReadInput(InputPad1), Up);

    // The first pad goes: the second becomes the first.
    first.reset();
    Pump();
    // The second stick has not moved since it was pushed right at the start, so its position has
    // to count without any new motion.
    EXPECT_EQ(ReadInput(InputPad1), Right);

    second.Detach();
    Pump();
    EXPECT_EQ(ReadInput(InputPad1), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Pad, testing::Values(SDL_JOYSTICK_TYPE_UNKNOWN, SDL_JOYSTICK_TYPE_GAMECONTROLLER),
                         [](const testing::TestParamInfo<SDL_JoystickType>& info) {
                             // Becomes the last part of the test's name, as in
                             // Kinds/Pad.HatAndButtonsDoNotCount/Joystick.
                             return info.param == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? "GameController" : "Joystick";
                         });

}  // namespace
