// NumberPattern: numbers into text through pattern texts such as "000",
// "###.0", "-##.###", "##,###" and "00".  In a pattern a '0' is a digit always
// written, a '#' a digit written only when significant, '.' the decimal
// point, ',' grouping of the integer digits by thousands, and a leading '-' a
// minus written before a negative value.  The value is rounded (half away from
// zero) to the pattern's last digit.
//
// The marks are always '.' and ',', whatever the locale, so that a text read
// back as a number gives the value again.  A negative value keeps its minus
// even when the pattern has none, and a value with no significant integer
// digit is written with one "0" before the point (or as "0" alone), so that
// no text is ever empty.  Pure function, any thread.
#pragma once

#include <QString>
#include <QStringView>

namespace NumberPattern {

QString format(double value, QStringView pattern);

} // namespace NumberPattern
