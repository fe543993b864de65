#pragma once
// What the windows that talk over the network agree on: when the text of a port field is a
// port, the one message that says it is not, and which sender counts as a program on this
// machine. Pure functions; any thread.

#include <QString>

#include <optional>

class QHostAddress;

namespace NetworkFields {

// The port a field's text names (its leading whole number), when that is 1 to 65535.
std::optional<quint16> portIn(const QString &text);

// Why the field's text is no port, for the user: `Caption: "text" is not a port. Enter a number
// from 1 to 65535.` (without "Caption: " when the caption is empty); empty when it is a port.
QString portProblem(const QString &caption, const QString &text);

// A program on this machine as this system meets one: a sender at localhost, 127.0.0.1 (also
// written as IPv4 mapped into IPv6) or its IPv6 form ::1. That is where SdrDx is reached and
// where every socket that waits for it is bound, so a program of this machine arrives from
// there; the other addresses of 127/8 are not taken, and nothing from another host ever is.
bool isLocalSender(const QHostAddress &sender);

} // namespace NetworkFields
