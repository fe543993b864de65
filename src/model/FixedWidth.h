// fixedWidth: a text padded with blanks to a width, or cut to it.  Every field of
// the fixed-width summary text and of the RNA/REU/RWW report goes through it.
// Widths count characters (Unicode code points), not bytes and not UTF-16
// units, so an accented city pads to the same width as a plain one and a cut
// never splits a character.  Pure function, any thread.
#pragma once

#include <QString>

#include <cstdint>

// Exactly `width` characters: the text followed by blanks when shorter, its
// first `width` characters when longer; empty for a width of 0 or less.
QString fixedWidth(const QString &text, int64_t width);
