// desktop_scale_test.cpp: the window's scale factor from the desktop's hints
// (a real window opened at a forced scale is tested end to end).
#include <gtest/gtest.h>

#include "window/desktop_scale.h"

namespace {

TEST(DesktopScale, FollowsGdkScaleThenXftDpi)
{
    const struct {
        const char* gdkScale;
        double xftDpi;
        double expected;
    } cases[] = {
        {nullptr, 0, 1.0},     {nullptr, 96, 1.0},     {nullptr, 192, 2.0},   {nullptr, 144, 1.5},
        {nullptr, 120, 1.25},  {nullptr, 100, 1.0},    {nullptr, 110, 1.25},  {nullptr, 72, 1.0},
        {"2", 0, 2.0},         {"3", 96, 3.0},         {"1", 192, 1.0},       {"2", 144, 2.0},
        // Not a whole factor of 1 or more: GTK ignores it, so do we.
        {"1.5", 144, 1.5},     {"0", 192, 2.0},        {"-2", 0, 1.0},        {"two", 0, 1.0},
        {"", 0, 1.0},          {"2x", 0, 1.0},
        // Nonsense from the server.
        {nullptr, -96, 1.0},   {nullptr, 1e300, 8.0},  {"1000", 0, 8.0},
    };
    for (const auto& c : cases) {
        window::ScaleHints hints;
        hints.gdkScale = c.gdkScale;
        hints.desktopDpi = c.xftDpi;
        EXPECT_DOUBLE_EQ(window::WindowScale(hints, 0, 0), c.expected)
            << "GDK_SCALE=" << (c.gdkScale ? c.gdkScale : "(unset)") << " Xft.dpi=" << c.xftDpi;
    }
}

TEST(DesktopScale, TheWindowStaysInsideTheUsableArea)
{
    window::ScaleHints hints;
    hints.gdkScale = "2";
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 3840, 2160), 2.0);
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 1280, 960), 2.0);
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 1280, 720), 1.5) << "limited by the height";
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 800, 4000), 1.25) << "limited by the width";
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 600, 400), 1.0) << "never smaller than 640x480";
    EXPECT_DOUBLE_EQ(window::WindowScale(hints, 0, 960), 2.0) << "an unknown area limits nothing";
}

}  // namespace
