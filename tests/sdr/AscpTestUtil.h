/*
 * Converts between raw bytes and the space-separated upper-case hex the tests write.
 */
#pragma once
#include <QByteArray>
#include <QString>

// "0A 00 20" -> bytes
inline QByteArray hexBytes(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
inline QString spacedHex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }
