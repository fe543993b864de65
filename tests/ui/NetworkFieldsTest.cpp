// The one reading of a port field, its one message, and the one local sender.
#include "ui/NetworkFields.h"

#include <gtest/gtest.h>

#include <QHostAddress>

namespace {

// The cases fix how portIn reads a field: a trailing blank is accepted and a fractional part is
// dropped ("50000.9" gives 50000). Zero, negatives, an exponent form, 65536 and a text too large
// for 32 bits give no port, as do empty and non-numeric texts.
TEST(NetworkFields, APortIsAWholeNumberFromOneTo65535)
{
    const struct {
        const char *text;
        int port; // 0: no port
    } cases[] = {{"1", 1},  {"65535", 65535}, {"50000 ", 50000}, {"50000.9", 50000}, {"0", 0},   {"65536", 0},
                 {"-1", 0}, {"", 0},          {"abc", 0},        {"4294967297", 0},  {"1e9", 0}, {"-0.5", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(NetworkFields::portIn(text).value_or(0), c.port);
        // portProblem is empty exactly when portIn yields a port, so the check and the reading
        // never disagree on a case.
        EXPECT_EQ(NetworkFields::portProblem(QStringLiteral("SDR TCP Port"), text).isEmpty(), c.port != 0);
    }
    EXPECT_EQ(NetworkFields::portProblem(QStringLiteral("SDR TCP Port"), QStringLiteral("70000")),
              "SDR TCP Port: \"70000\" is not a port. Enter a number from 1 to 65535.");
    // With an empty field name the message has no "name: " prefix, only the quoted text and the
    // range.
    EXPECT_EQ(NetworkFields::portProblem(QString(), QStringLiteral("abc")),
              "\"abc\" is not a port. Enter a number from 1 to 65535.");
}

TEST(NetworkFields, TheLocalSenderIsLocalhost)
{
    const struct {
        const char *address;
        bool local;
    } cases[] = {{"127.0.0.1", true},        {"::ffff:127.0.0.1", true}, {"127.0.0.2", false},
                 {"127.4.5.6", false},       {"::1", true},               {"192.168.1.20", false},
                 {"::ffff:10.0.0.1", false}, {"2001:db8::1", false},     {"0.0.0.0", false}};
    for (const auto &c : cases)
        EXPECT_EQ(NetworkFields::isLocalSender(QHostAddress(QString::fromLatin1(c.address))), c.local) << c.address;
}

} // namespace
