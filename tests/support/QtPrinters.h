// How GoogleTest prints Qt's text types in a failure message: a QString as
// its text in quotes (GoogleTest would otherwise take it for a container and
// print every character as a "2-byte object"), so that a QStringList prints as
// a list of texts.  Include it in every test that compares or prints them.
// Header-only; the printer lives in the global namespace, QString's own, where
// GoogleTest looks for it.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
