#include "model/TextNumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {
// Length of the longest prefix of s that forms a number; 0 when none.  With
// commaToo a comma may stand for the decimal point.
std::size_t numberPrefix(const std::string &s, bool commaToo = false)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        ++i;
        ++digits;
    }
    if (i < s.size() && (s[i] == '.' || (commaToo && s[i] == ','))) {
        std::size_t j = i + 1;
        std::size_t frac = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            ++j;
            ++frac;
        }
        if (digits + frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            i = j;
    }
    return i;
}

// Whether the number in s (a complete prefix as numberPrefix finds it) lies
// above 1 in magnitude: its decimal exponent, counted from the first nonzero
// digit, is not negative.  Used only for a value out of the double's range,
// to tell an overflow from an underflow.
bool beyondOne(const std::string &s)
{
    long long exponent = 0;
    bool seenNonZero = false;
    bool inFraction = false;
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            inFraction = true;
        } else if (!seenNonZero && s[i] != '0') {
            seenNonZero = true;
            if (inFraction)
                --exponent;
        } else if (!seenNonZero && inFraction) {
            --exponent;
        } else if (seenNonZero && !inFraction) {
            ++exponent;
        }
    }
    if (i < s.size()) {
        const char *first = s.data() + i + 1;
        if (*first == '+')
            ++first;
        long long e = 0;
        const auto r = std::from_chars(first, s.data() + s.size(), e);
        if (r.ec == std::errc::result_out_of_range)
            e = (*first == '-') ? std::numeric_limits<long long>::min() / 2 : std::numeric_limits<long long>::max() / 2;
        exponent += e;
    }
    return exponent >= 0;
}
} // namespace

namespace {
double readLeading(const QString &text, bool commaToo)
{
    // std::from_chars reads the same text under every locale: the point is
    // always the decimal separator, whatever LC_NUMERIC the user runs with.
    const std::string s = text.toStdString();
    const std::size_t n = numberPrefix(s, commaToo);
    if (n == 0)
        return 0.0;
    std::string number = s.substr(0, n);
    if (commaToo)
        std::replace(number.begin(), number.end(), ',', '.'); // at most one, the decimal mark
    const bool negative = number[0] == '-';
    const char *first = number.data() + ((number[0] == '+' || negative) ? 1 : 0);
    double v = 0.0;
    const auto r = std::from_chars(first, number.data() + number.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        v = beyondOne(number) ? std::numeric_limits<double>::max() : 0.0;
    else if (std::isinf(v))
        v = std::numeric_limits<double>::max();
    return negative ? -v : v;
}
} // namespace

double TextNumber::leadingDouble(const QString &text) { return readLeading(text, false); }

double TextNumber::typedDouble(const QString &text) { return readLeading(text, true); }

namespace {
int64_t truncated(double read)
{
    const double v = std::trunc(read);
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
} // namespace

int64_t TextNumber::leadingInteger(const QString &text) { return truncated(leadingDouble(text)); }

int64_t TextNumber::typedInteger(const QString &text) { return truncated(typedDouble(text)); }
