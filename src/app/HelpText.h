// HelpText: the built-in manual shown by the help window, as plain text
// (empty first line, one line break at the end of each line).  Pure data,
// any thread.
#pragma once

#include <QString>

namespace HelpText {
QString manual();
}
