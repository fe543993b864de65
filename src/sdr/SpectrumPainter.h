#pragma once
// Draws the SDR Interface window's spectrum: one white column per bin hanging from the top
// edge down to the bin's value (a pixel row, clamped to the view), over black, with a green
// grid of one line per kHz from 280 to 330 kHz (305 kHz at x = 512, 20.48 pixels per kHz) and
// thick labelled lines every 5 kHz from 285 to 325. Drawing only: the bins are fetched
// elsewhere. UI thread (it paints with the widget's font).

#include <cstdint>

class QPainter;

namespace SpectrumPainter {

constexpr int kWidth = 1024;
constexpr int kHeight = 292;
constexpr double kPixelsPerKHz = 512.0 / 25.0;

// bins: `count` display rows, bin i in column i.
void paint(QPainter &painter, const std::uint32_t *bins, int count, int width, int height);

} // namespace SpectrumPainter
