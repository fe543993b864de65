// PlainText: outside text (file names, cities, peer names, station names)
// made safe for the few Qt places that read markup into what they show.
// Labels, message boxes and tooltips are set to plain text where they are
// made; these functions serve the places that have no such switch: window
// titles, which turn "[*]" into the modified mark, and widgets that take rich
// text only (the correlation chart's legend).
//
// Plain functions; any thread.
#pragma once

#include <QString>

namespace PlainText {

// The title shown is exactly `text`: every "[*]" is doubled, which Qt shows
// as one "[*]" instead of taking it for the modified mark.
QString windowTitle(const QString &text);

// Rich text that shows as exactly `text`: markup characters escaped and
// every blank a non-breaking one, so that leading and repeated blanks stay.
QString asRichText(const QString &text);

} // namespace PlainText
