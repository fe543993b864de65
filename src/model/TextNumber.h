// Reading numbers the way every field and file-name piece of the program does:
// the decimal number at the start of the text (optional sign, digits, optional
// point and digits, optional exponent), read up to the first character that
// cannot continue it; 0 when the text does not begin with a number.
// Pure functions, any thread.
#pragma once

#include <QString>

#include <cstdint>

namespace TextNumber {

// The leading number as a double (0.0 when none; overflow gives +/-infinity
// clamped to the largest finite double).
double leadingDouble(const QString &text);

// The leading number with its fraction cut toward zero, saturated to the
// range of a signed 64-bit integer.
int64_t leadingInteger(const QString &text);

// The same for what a user types into a field: a decimal comma is read like
// the point ("12,75" is 12.75, not 12), so a number typed the way a comma
// locale writes it is not cut at the comma.  Files keep reading with the
// point alone (leadingDouble), where a comma separates fields.
double typedDouble(const QString &text);
int64_t typedInteger(const QString &text);

} // namespace TextNumber
