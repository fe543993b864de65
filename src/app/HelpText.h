// HelpText: the built-in manual shown by the help window, as plain text
// (empty first line, one line break at the end of each line).  Pure data,
// any thread.
#pragma once

#include <QString>

namespace HelpText {
QString manual();
// True for a line of a block set in columns with blanks (the summary's
// columns, the station list's fields): such lines begin with two blanks and
// are shown in a fixed-width font, or their columns would not line up.
bool isAlignedLine(const QString &line);
}
