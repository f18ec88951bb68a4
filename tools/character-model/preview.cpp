// preview.cpp: the contact sheet, drawn through Platform.h alone.
#include "preview.h"

#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "Platform.h"
#include "character_motion.h"
#include "contact_sheet.h"
#include "output_files.h"
#include "standing_shape.h"

namespace character_model {

namespace {

// Draws a model eight times, four standing and four running, and saves the pictures as one PNG of
// four columns and two rows. WritePreview starts offscreen drawing, has DrawCells load, pose and
// draw the model into the sheet, ends the platform, then encodes the sheet in memory and stores it
// with WriteWholeFile. The Cells table drives the drawing: its order is the order of the pictures,
// and its standing entries must come before its moving ones.
constexpr float Pi = 3.1415927f;
constexpr int Background = 128;  // the demo's grey

// Time is held as a share of the set's length, so one table fits sets of any length.
struct Cell {
    bool moving;
    float share;           // of the set's length
    float facingDegrees;   // as the demo's controller turns it
    const char* caption;
};

// The controller's facings: Down 0, Right -90, Up 180, Left 90 degrees.
const Cell Cells[] = {
    {false, 0.0f, 0, "standing, start"},
    {false, 0.25f, 0, "standing, 1/4"},
    {false, 0.5f, 0, "standing, 1/2"},
    {false, 0.75f, 0, "standing, 3/4"},
    {true, 0.25f, 0, "running toward camera"},
    {true, 0.25f, -90, "running right"},
    {true, 0.25f, 180, "running away"},
    {true, 0.25f, 90, "running left"},
};
// Eight cells in four columns fill the two rows WritePreview asks for; more cells need more rows
// there.
constexpr int Columns = 4;

// The PNG writer may hand over its output in several pieces, so each is added at the end.
// `context` is the vector WritePreview passed in.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The drawing itself, between InitPlatform and EndPlatform.
bool DrawCells(const std::string& path, Image& sheet, std::string& error)
{
    const int model = LoadModel(path.c_str());
    if (model < 0) {
        error = "the library cannot load " + path;
        return false;
    }
    int attached = AttachAnimation(model, StandingAnimation, AnimationSourceSelf, true);
    SetAnimationTime(model, attached, 0);
    const int basePoint = FindFrame(model, "BasePoint");
    // Fixes BasePoint at the matrix it has now, so that a moving set that shifts this frame does
    // not carry the figure out of the picture. A model without the frame is drawn unpinned.
    if (basePoint >= 0) SetFrameUserMatrix(model, basePoint, GetFrameLocalMatrix(model, basePoint));
    SetDrawTarget(ScreenBackBuffer);
    SetCameraPositionAndTarget(DemoCamera, DemoCameraTarget);
    SetCameraNearFar(DemoNear, DemoFar);
    SetBackgroundColor(Background, Background, Background);

    Image frame;
    frame.width = 640;
    frame.height = 480;
    // Four bytes a pixel: 640 x 480 x 4 is 1,228,800 bytes. Halved, a frame is 320 x 240, the cell
    // size given to MakeSheet.
    frame.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    bool moving = false;
    for (size_t i = 0; i < sizeof Cells / sizeof Cells[0]; ++i) {
        const Cell& cell = Cells[i];
        // Taken once, at the fifth cell. It attaches only the moving set, which is why no standing
        // cell may follow a moving one.
        if (cell.moving != moving) {
            DetachAnimation(model, attached);
            attached = AttachAnimation(model, MovingAnimation, AnimationSourceSelf, true);
            moving = cell.moving;
        }
        const float length = GetAnimationTotalTime(model, attached);
        // A share of 0.25 in a set of length 4000 gives time 1000; a set without length is drawn
        // at 0.
        SetAnimationTime(model, attached, length > 0 ? cell.share * length : 0);
        ClearDrawTarget();
        SetModelRotation(model, {0, cell.facingDegrees / 180 * Pi, 0});
        SetModelPosition(model, {0, 0, 0});
        DrawModel(model);
        if (ReadFramePixels(frame.rgba.data(), int(frame.rgba.size())) != 0) {
            error = "the picture could not be read back";
            return false;
        }
        PlaceHalved(sheet, Columns, int(i), frame, cell.caption);
    }
    return true;
}

}  // namespace

std::string PreviewBeside(const std::string& model)
{
    const size_t slash = model.find_last_of("/\\");
    const size_t dot = model.find_last_of('.');
    // The dot must belong to the file name: "art/hero.x" gives "art/hero-preview.png", while
    // "art.v2/hero" has its dot in the folder and becomes "art.v2/hero-preview.png".
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                                 ? model.substr(0, dot)
                                 : model;
    return stem + "-preview.png";
}

bool WritePreview(const std::string& model, const std::string& png, std::string& error, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    Image sheet = MakeSheet(Columns, 2, 320, 240);
    if (ChangeToOffscreen() != 0 || InitPlatform() != 0) {
        error = "cannot draw here (no OpenGL 3.3 without a display: the line above says why)";
        return false;
    }
    // The result is held until EndPlatform has run, so the platform is also ended when drawing
    // fails.
    const bool drawn = DrawCells(model, sheet, error);
    EndPlatform();
    if (!drawn) return false;
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(AppendBytes, &bytes, sheet.width, sheet.height, 4, sheet.rgba.data(),
                                sheet.width * 4)) {
        error = "the picture could not be made into a PNG";
        return false;
    }
    if (!WriteWholeFile(png, bytes, error)) return false;
    // Set only on success, and covers encoding and writing as well as drawing.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

}  // namespace character_model
