// The leading number of a text, read the same under every locale: the cases
// run once in "C" and once under a locale whose decimal separator is a comma
// (the program runs in the user's locale; its files and fields always use a
// point).
#include "model/TextNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

struct Case {
    const char *text;
    double value;
    int64_t integer;
};

const Case kCases[] = {
    {"283.5", 283.5, 283},
    {"285.500_iq.wav", 285.5, 285},
    {"-77.25 W", -77.25, -77},
    {"+1.5", 1.5, 1},
    {".5", 0.5, 0},
    {"5.", 5.0, 5},
    {"-.5e1x", -5.0, -5},
    {"1e3", 1000.0, 1000},
    {"2E-1", 0.2, 0},
    {"7e", 7.0, 7},  // an exponent without digits is not part of the number
    {"1,5", 1.0, 1}, // a comma never continues a number
    {"12abc", 12.0, 12},
    {"-2.9", -2.9, -2},
    {"abc", 0.0, 0},
    {"", 0.0, 0},
    {"-", 0.0, 0},
    {".", 0.0, 0},
    {" 5", 0.0, 0}, // no leading blanks
    {"1e999", kMax, kI64Max},
    {"-1e999", -kMax, kI64Min},
    {"0.0001e-400", 0.0, 0},
    {"123456789e400", kMax, kI64Max},
    {"0.000001e310", 1e304, kI64Max},
    {"1e30", 1e30, kI64Max},
    {"-1e30", -1e30, kI64Min},
};

void expectAll(const char *locale)
{
    SCOPED_TRACE(locale);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextNumber::leadingDouble(QString::fromLatin1(c.text)), c.value);
        EXPECT_EQ(TextNumber::leadingInteger(QString::fromLatin1(c.text)), c.integer);
    }
}

// Sets the C library's locale for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char *name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

TEST(TextNumber, ReadsTheSameUnderEveryLocale)
{
    {
        ScopedLocale c("C");
        expectAll("C");
    }
    ScopedLocale comma("de_DE.UTF-8");
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh does it)";
    expectAll("de_DE.UTF-8");
}

} // namespace
