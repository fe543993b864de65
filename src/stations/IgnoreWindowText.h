// IgnoreWindowText: moves the ignore list between the settings and the text
// of the "Stations To Ignore" window.  Opening shows every entry of two or
// more characters on a line of its own, each line ended by the line ending;
// closing stores every piece of the text between line endings, unchanged
// (blanks, empty and one-character pieces and repeats included).
// Pure functions, any thread; IgnoreWindow calls them on the UI thread.
#pragma once

#include <QString>
#include <QStringList>

namespace IgnoreWindowText {

// The line ending of text areas on this platform.
inline constexpr char16_t kLineEnding[] = u"\n";

// The text area's text for the stored entries.
QString textForEntries(const QStringList &entries);

// The entries to store for the text area's text.
QStringList entriesFromText(const QString &text);

} // namespace IgnoreWindowText
