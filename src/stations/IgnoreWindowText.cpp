#include "stations/IgnoreWindowText.h"

namespace IgnoreWindowText {

QString textForEntries(const QStringList &entries)
{
    const QString lineEnding = QString::fromUtf16(kLineEnding);
    QString text;
    for (const QString &entry : entries) {
        // Characters, not UTF-16 units: one letter outside the basic plane is one character.
        if (entry.toUcs4().size() >= 2) {
            text += entry;
            text += lineEnding;
        }
    }
    return text;
}

QStringList entriesFromText(const QString &text)
{
    return text.split(QString::fromUtf16(kLineEnding), Qt::KeepEmptyParts);
}

} // namespace IgnoreWindowText
