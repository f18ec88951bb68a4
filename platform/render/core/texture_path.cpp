// texture_path.cpp: texture names from model files made into files we may open.
#include "render/core/texture_path.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace render {

namespace {

// ---- Text ------------------------------------------------------------------

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i, uint32_t& code)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 2) return 0;
        code = (code << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool IsUtf8(const std::string& s)
{
    uint32_t code = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t length = Utf8Length(s, i, code);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252, the code page of western Windows installations: Latin-1
// with typographic characters in 0x80..0x9F (five of which are unassigned).
std::string FromWindows1252(const std::string& s)
{
    static const uint16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
    }
    return out;
}

// Simple lower case of the letters names are made of: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals.
uint32_t LowerCase(uint32_t c)
{
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
}

// The name folded to lower case; bytes that are not UTF-8 stay as they are.
std::string Folded(const std::string& s)
{
    std::string out;
    uint32_t code = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t length = Utf8Length(s, i, code);
        if (length == 0) {
            out += s[i++];
            continue;
        }
        AppendUtf8(out, LowerCase(code));
        i += length;
    }
    return out;
}

// ---- Paths -----------------------------------------------------------------

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string Joined(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string path = folder;
    for (const std::string& part : parts) path = Join(path, part);
    return path;
}

// The places a name points to inside the model's folder, in lookup order, as
// path components: where it is written to be (when that stays inside), then
// its base name. Backslashes are separators; empty components (a doubled
// separator, which some exporters write for one backslash) and "." are
// dropped, and ".." is taken back lexically.
std::vector<std::vector<std::string>> Places(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    bool absolute = !path.empty() && path[0] == '/';  // also //server/share
    // A drive letter, with or without a slash after it ("C:/x", "C:x").
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        absolute = true;
        path.erase(0, 2);
    }
    if (path.empty() || path.back() == '/') return {};  // no file part

    std::vector<std::string> parts;
    bool climbsOut = false;
    std::string base;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        base = part;
        if (part != "..") {
            parts.push_back(part);
        } else if (parts.empty()) {
            climbsOut = true;
        } else {
            parts.pop_back();
        }
    }
    std::vector<std::vector<std::string>> places;
    if (!absolute && !climbsOut && !parts.empty()) places.push_back(parts);
    if (base != ".." && !base.empty() && (places.empty() || places[0].size() > 1)) places.push_back({base});
    return places;
}

// Folder listings made during one lookup, so each folder is read once.
class Listings {
public:
    explicit Listings(const FolderLister& list) : list_(list) {}
    const std::vector<std::string>* Of(const std::string& folder)
    {
        auto found = cache_.find(folder);
        if (found == cache_.end()) {
            std::vector<std::string> names;
            const bool ok = list_(folder, names);
            std::sort(names.begin(), names.end());  // the same choice among case twins every time
            found = cache_.emplace(folder, Entry{ok, std::move(names)}).first;
        }
        return found->second.ok ? &found->second.names : nullptr;
    }

private:
    struct Entry {
        bool ok;
        std::vector<std::string> names;
    };
    const FolderLister& list_;
    std::map<std::string, Entry> cache_;
};

// The path of parts[from..] below `folder`, each component matched exactly
// or, when `ignoreCase`, by its folded form (the exact entry first, then its
// case twins in byte order, since "Tex" and "tex" may both be there and only
// one holds the file); "" when nothing matches.
std::string Match(const std::string& folder, const std::vector<std::string>& parts, size_t from,
                  bool ignoreCase, Listings& listings)
{
    if (from == parts.size()) return folder;
    const std::vector<std::string>* names = listings.Of(folder);
    if (!names) return std::string();
    const std::string& part = parts[from];
    if (std::binary_search(names->begin(), names->end(), part)) {
        std::string path = Match(Join(folder, part), parts, from + 1, ignoreCase, listings);
        if (!path.empty() || !ignoreCase) return path;
    }
    if (!ignoreCase) return std::string();
    const std::string folded = Folded(part);
    for (const std::string& entry : *names) {
        if (entry == part || Folded(entry) != folded) continue;
        std::string path = Match(Join(folder, entry), parts, from + 1, ignoreCase, listings);
        if (!path.empty()) return path;
    }
    return std::string();
}

}  // namespace

TextureLookup FindTexture(const std::string& modelFolder, const std::string& name, const FolderLister& list)
{
    TextureLookup lookup;
    const bool utf8 = IsUtf8(name);
    lookup.readable = utf8 ? name : FromWindows1252(name);

    // Each place in the name's own bytes, and read as Windows-1252 when those are not UTF-8.
    std::vector<std::vector<std::vector<std::string>>> spellings = {Places(name)};
    if (!utf8) spellings.push_back(Places(lookup.readable));
    const std::vector<std::vector<std::string>>& places = spellings[0];

    for (size_t p = 0; p < places.size(); ++p)
        lookup.tried += (p ? ", " : "") + Joined(modelFolder, p < spellings.back().size() ? spellings.back()[p] : places[p]);

    Listings listings(list);
    for (size_t p = 0; p < places.size(); ++p)
        for (bool ignoreCase : {false, true})
            for (const auto& spelling : spellings) {
                if (p >= spelling.size()) continue;
                lookup.path = Match(modelFolder, spelling[p], 0, ignoreCase, listings);
                if (!lookup.path.empty()) return lookup;
            }
    return lookup;
}

}  // namespace render
