// Where texture names from model files are looked for, on a small folder tree.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/core/texture_path.h"

namespace {

// The files on the pretend disk; folders are what the paths pass through.
const std::set<std::string> Files = {
    "models/skin.png",         "models/tex/skin.png",     "models/skin.bmp",  "models/skin.tga",
    "models/skin.jpg",         "models/Hair.PNG",         "models/Tex/Eyes.png",
    "models/tex/cloth.png",    "models/boots.png",        "models/b\xC3\xA9ret.png",  // béret, UTF-8
    "models/Eyes.png",         "models/azure.PNG",
    "models/\xC3\x89P\xC3\x89" "E.PNG",                                                   // ÉPÉE
    "models/\xD0\xA9\xD0\x98\xD0\xA2.png",                                            // ЩИТ (shield)
    "models/twin.png",         "models/TWIN.png",         "/abs/models/skin.png",
    "skin.png",                "outside/secret.png",
};

bool ListFakeFolder(const std::string& folder, std::vector<std::string>& names)
{
    const std::string prefix = folder.empty() ? "" : folder.back() == '/' ? folder : folder + "/";
    std::set<std::string> children;
    for (const std::string& file : Files) {
        if (file.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = file.substr(prefix.size());
        children.insert(rest.substr(0, rest.find('/')));
    }
    names.assign(children.begin(), children.end());
    return !names.empty();
}

struct LookupCase {
    const char* folder;
    const char* name;
    const char* found;  // "" when nothing may be opened
    const char* tried;  // what the diagnostic says it looked for
};

const LookupCase Cases[] = {
    // As written, relative to the model's folder.
    {"models", "skin.png", "models/skin.png", "models/skin.png"},
    {"models/", "skin.png", "models/skin.png", "models/skin.png"},
    {"", "skin.png", "skin.png", "skin.png"},
    {"/abs/models", "skin.png", "/abs/models/skin.png", "/abs/models/skin.png"},
    {"models", "tex/skin.png", "models/tex/skin.png", "models/tex/skin.png, models/skin.png"},
    {"models", "tex\\skin.png", "models/tex/skin.png", "models/tex/skin.png, models/skin.png"},
    {"models", "tex\\\\skin.png", "models/tex/skin.png", "models/tex/skin.png, models/skin.png"},  // doubled
    {"models", "tex//skin.png", "models/tex/skin.png", "models/tex/skin.png, models/skin.png"},
    {"models", "./tex/../skin.png", "models/skin.png", "models/skin.png"},  // stays inside: allowed
    // A relative Windows path whose folder is not there: its base name.
    {"models", "textures\\boots.png", "models/boots.png", "models/textures/boots.png, models/boots.png"},
    {"models", "tex\\boots.png", "models/boots.png", "models/tex/boots.png, models/boots.png"},
    // Absolute or climbing out: only the base name, in the model's folder.
    {"models", "../skin.png", "models/skin.png", "models/skin.png"},
    {"models", "tex/../../other/skin.png", "models/skin.png", "models/skin.png"},
    {"models", "..\\..\\skin.png", "models/skin.png", "models/skin.png"},
    {"models", "/home/artist/skin.png", "models/skin.png", "models/skin.png"},
    {"models", "C:\\Users\\artist\\My Textures\\skin.bmp", "models/skin.bmp", "models/skin.bmp"},
    {"models", "d:skin.tga", "models/skin.tga", "models/skin.tga"},  // drive-relative
    {"models", "\\\\server\\share\\skin.jpg", "models/skin.jpg", "models/skin.jpg"},  // network path
    {"models", "../outside/secret.png", "", "models/secret.png"},  // never outside the folder
    {"models", "/outside/secret.png", "", "models/secret.png"},
    // Ignoring case, after the exact spelling, component by component.
    {"models", "hair.png", "models/Hair.PNG", "models/hair.png"},
    {"models", "SKIN.PNG", "models/skin.png", "models/SKIN.PNG"},
    {"models", "TEX\\EYES.PNG", "models/Tex/Eyes.png", "models/TEX/EYES.PNG, models/EYES.PNG"},
    // The path as written ignoring case comes before its base name exactly.
    {"models", "TEX/Eyes.png", "models/Tex/Eyes.png", "models/TEX/Eyes.png, models/Eyes.png"},
    {"models", "AZURE.png", "models/azure.PNG", "models/AZURE.png"},  // both ends of the alphabet
    {"models", "Tex\\Cloth.png", "models/tex/cloth.png", "models/Tex/Cloth.png, models/Cloth.png"},
    {"models", "twin.png", "models/twin.png", "models/twin.png"},  // exact beats a case twin
    {"models", "Twin.png", "models/TWIN.png", "models/Twin.png"},  // first of the twins in byte order
    {"models", "C:\\art\\SKIN.png", "models/skin.png", "models/SKIN.png"},
    {"models", "B\xC3\x89RET.PNG", "models/b\xC3\xA9ret.png", "models/B\xC3\x89RET.PNG"},  // É and é
    {"models", "\xD1\x89\xD0\xB8\xD1\x82.PNG", "models/\xD0\xA9\xD0\x98\xD0\xA2.png",
     "models/\xD1\x89\xD0\xB8\xD1\x82.PNG"},  // щит for ЩИТ
    // Not UTF-8: a Windows code page. Tried as Windows-1252 too, shown as such.
    {"models", "b\xE9ret.png", "models/b\xC3\xA9ret.png", "models/b\xC3\xA9ret.png"},
    {"models", "\xE9p\xE9\x65.png", "models/\xC3\x89P\xC3\x89" "E.PNG", "models/\xC3\xA9p\xC3\xA9\x65.png"},
    {"models", "tex\\B\xC9RET.PNG", "models/b\xC3\xA9ret.png", "models/tex/B\xC3\x89RET.PNG, models/B\xC3\x89RET.PNG"},
    // Nothing there, or no file part at all.
    {"models", "missing.png", "", "models/missing.png"},
    {"nowhere", "skin.png", "", "nowhere/skin.png"},
    {"models", "C:\\textures\\", "", ""},
    {"models", "tex/", "", ""},
    {"models", "tex/..", "", ""},
    {"models", "", "", ""},
};

TEST(TexturePath, LooksAsWrittenThenByBaseNameEachExactlyThenIgnoringCaseNeverOutside)
{
    for (const LookupCase& c : Cases) {
        const render::TextureLookup lookup = render::FindTexture(c.folder, c.name, ListFakeFolder);
        EXPECT_EQ(lookup.path, c.found) << c.folder << " + " << c.name;
        EXPECT_EQ(lookup.tried, c.tried) << c.folder << " + " << c.name;
    }
}

TEST(TexturePath, ShowsANameInAWindowsCodePageAsReadableText)
{
    EXPECT_EQ(render::FindTexture("models", "b\xE9ret.png", ListFakeFolder).readable, "b\xC3\xA9ret.png");
    EXPECT_EQ(render::FindTexture("models", "\x80uro.png", ListFakeFolder).readable, "\xE2\x82\xAC" "uro.png");
    EXPECT_EQ(render::FindTexture("models", "b\xC3\xA9ret.png", ListFakeFolder).readable, "b\xC3\xA9ret.png");
}

}  // namespace
