// How GoogleTest shows Qt's text types in a failure: as the text itself,
// not as "2-byte object <...>" per character.  Every test program that links
// Qt is compiled with this header included first (tests/CMakeLists.txt), so
// each of its files prints these types the same way, whatever it includes.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}
