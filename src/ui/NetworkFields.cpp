/*
 * Port fields and localhost senders are checked here for the windows that use the network;
 * portProblem builds its message only when portIn finds no port, so the two never disagree.
 */
#include "ui/NetworkFields.h"

#include "model/TextNumber.h"

#include <QHostAddress>

namespace NetworkFields {

std::optional<quint16> portIn(const QString &text)
{
    const std::int64_t n = TextNumber::leadingInteger(text);
    // The range is checked on the 64-bit value before narrowing, so 70000 gives no port instead of
    // wrapping to 4464.
    if (n < 1 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

QString portProblem(const QString &caption, const QString &text)
{
    if (portIn(text))
        return QString();
    const QString said = QLatin1Char('"') + text + QStringLiteral("\" is not a port. Enter a number from 1 to 65535.");
    return caption.isEmpty() ? said : caption + QStringLiteral(": ") + said;
}

bool isLocalSender(const QHostAddress &sender)
{
    // Tolerant: IPv4-mapped 127.0.0.1 and ::1 are localhost too.
    return sender.isEqual(QHostAddress(QHostAddress::LocalHost), QHostAddress::TolerantConversion);
}

} // namespace NetworkFields
