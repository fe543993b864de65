// Number patterns as the summary uses them: zeros always written, number
// signs only when significant, rounding to the last digit, grouping, signs.
#include "model/NumberPattern.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double value;
    const char16_t *pattern;
    const char *text;
};

const Case kCases[] = {
    {7, u"000", "007"},
    {0, u"000", "000"},
    {1023, u"000", "1023"},
    {287.5, u"###.0", "287.5"},
    {305, u"###.0", "305.0"},
    {double(float(305.1)), u"###.0", "305.1"},
    {287.25, u"###.0", "287.3"}, // half away from zero
    {0.04, u"###.0", "0.0"},
    {99.5, u"###", "100"},
    {0.4, u"###", "0"},
    {double(float(54.167)), u"-##.###", "54.167"},
    {-0.1, u"-##.###", "-0.1"},
    {51.5, u"-##.###", "51.5"},
    {53.0, u"-##.###", "53"},
    {-123.4567, u"-##.###", "-123.457"},
    {-0.0001, u"-##.###", "0"}, // rounds to zero: no minus
    {1111.984, u"##,###", "1,112"},
    {182.831, u"##,###", "183"},
    {0, u"##,###", "0"},
    {19999.6, u"##,###", "20,000"},
    {1234567, u"##,###", "1,234,567"},
    {7, u"00", "07"},
    {59, u"00", "59"},
    {3761001234.0, u"##########################", "3761001234"},
    {-5, u"###", "-5"},
};

TEST(NumberPattern, Table)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(NumberPattern::format(c.value, c.pattern), QString::fromLatin1(c.text));
    }
}

} // namespace
