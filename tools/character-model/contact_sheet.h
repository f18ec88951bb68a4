// contact_sheet.h: pictures laid out in a grid with a caption under each,
// as one RGBA image. Pure: no files, no GL.
//
// Captions are drawn with a small built-in 5x7 pixel font (printable ASCII;
// anything else shows as '?'), twice its size, light on a dark strip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace character_model {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

constexpr int CaptionHeight = 20;  // the strip under each cell, in pixels

// A grid of `columns`, each cell `cellWidth` x `cellHeight` plus its caption strip.
Image MakeSheet(int columns, int rows, int cellWidth, int cellHeight);
// `picture` (twice the cell's size) halved by averaging 2x2 pixels into
// cell `index` (left to right, top to bottom), with its caption.
void PlaceHalved(Image& sheet, int columns, int index, const Image& picture, const std::string& caption);
// Text at (x, y) (its top left), at twice the font's size, in `rgb`.
void DrawText(Image& image, int x, int y, const std::string& text, const uint8_t rgb[3]);

}  // namespace character_model
