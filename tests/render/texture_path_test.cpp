// Where texture names from model files are looked for.
#include <gtest/gtest.h>

#include "render/texture_path.h"

namespace {

struct PathCase {
    const char* folder;
    const char* name;
    const char* expected;
};

const PathCase Cases[] = {
    {"models", "skin.png", "models/skin.png"},
    {"models/", "skin.png", "models/skin.png"},
    {"", "skin.png", "skin.png"},
    {"models", "tex\\skin.png", "models/tex/skin.png"},              // backslashes are separators
    {"models", "./tex/../skin.png", "models/./tex/../skin.png"},      // stays inside: as written
    {"models", "../skin.png", "models/skin.png"},                     // climbs out: base name
    {"models", "tex/../../other/skin.png", "models/skin.png"},
    {"models", "..\\..\\skin.png", "models/skin.png"},
    {"models", "/home/artist/skin.png", "models/skin.png"},           // absolute: base name
    {"models", "C:\\Users\\artist\\My Textures\\skin.bmp", "models/skin.bmp"},
    {"models", "d:skin.tga", "models/skin.tga"},                      // drive-relative
    {"models", "\\\\server\\share\\skin.jpg", "models/skin.jpg"},     // network path
    {"/abs/models", "skin.png", "/abs/models/skin.png"},
    {"models", "C:\\textures\\", ""},                                  // no file part
    {"models", "tex/", ""},
    {"models", "", ""},
};

TEST(TexturePath, ResolvesInsideTheModelsFolder)
{
    for (const PathCase& c : Cases)
        EXPECT_EQ(render::ResolveTexturePath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

}  // namespace
