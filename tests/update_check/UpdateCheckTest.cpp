// The update check against a fake update server on 127.0.0.1: the query it
// sends, which replies offer a new version, and what each answer does.
#include "ProbeApp.h"
#include "WaitFor.h"
#include "app/AppObject.h"
#include "app/VersionCheck.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "model/Prompts.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Answers every request with one canned HTTP reply and remembers the paths asked for.
class FakeUpdateServer : public QObject {
public:
    // Listens on loopback port 0, so the system picks a free port, which address() reads back;
    // each accepted socket gets its own request buffer and handler.
    FakeUpdateServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each connection reads its own request: a buffer kept by the
                // socket's address would hand an old request to a new socket
                // allocated where a deleted one was.
                auto pending = std::make_shared<QByteArray>();
                // A request may arrive in pieces, so bytes gather in `pending` until the blank
                // line that ends the headers. Only then is the request line taken, its second
                // space-separated word recorded as the path, and one reply sent.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, pending] {
                    *pending += s->readAll();
                    const qsizetype end = pending->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray requestLine = pending->left(pending->indexOf("\r\n"));
                    // Dropping the consumed headers keeps the same blank line from answering again
                    // if more bytes arrive on this socket.
                    pending->remove(0, end + 4);
                    paths << QString::fromLatin1(requestLine.split(' ').value(1));
                    // Built when the request arrives, from the status and body current at that
                    // moment, so a test can change them between checks. "Connection: close" and
                    // disconnectFromHost give one reply per connection.
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: "
                                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    s->write(reply);
                    s->disconnectFromHost();
                });
                // Each socket is freed once the client has gone, on the event loop.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    int status = 200;
    QByteArray body = "LATEST";
    QStringList paths;

private:
    QTcpServer m_server;
};

// Swaps in scripted prompts and a URL hook that only records, so no dialog or browser opens;
// TearDown puts back the previous ones for later tests.
struct Fixture : ::testing::Test {
    void SetUp() override
    {
        previous = Prompts::install(&prompts);
        savedHook = VersionCheck::openUrlHook();
        VersionCheck::openUrlHook() = [this](const QUrl &u) { opened << u.toString(); };
    }
    void TearDown() override
    {
        Prompts::install(previous);
        VersionCheck::openUrlHook() = savedHook;
    }

    // Runs one check of version 1.4.0 on OS 10.15 against `server` (or `address`).
    ::testing::AssertionResult runCheck(const QString &address)
    {
        // The two lambdas are the check's read and write of the skipped version, both backed by
        // `skipped`, so a test sees what a check stored and can seed what the next one sends.
        auto *check = new VersionCheck(1, 4, 0, {[this] { return skipped; }, [this](int64_t v) { skipped = v; }});
        check->setServer(address);
        check->setOsVersion({10, 15});
        bool ended = false;
        // `ended` is a local captured by reference; with `waiting` as the connection's context, a
        // finished signal after this function has given up and returned cannot write into it.
        QObject waiting; // drops the connection if the wait gives up
        QObject::connect(check, &VersionCheck::finished, &waiting, [&ended] { ended = true; });
        // 27 is the first field of the query code; the URL is what an Action answer opens.
        check->checkForLatestVersion(27, QStringLiteral("https://www.example.com/dl/"));
        if (testsupport::waitFor([&] { return ended; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the check against \"" << address.toStdString()
                                             << "\" never finished; " << prompts.questions.size() << " questions and "
                                             << prompts.messages.size() << " messages shown";
    }

    ScriptedPrompts prompts;
    Prompts *previous = nullptr;
    std::function<void(const QUrl &)> savedHook;
    QStringList opened;
    int64_t skipped = 0;
};

// The path's code traced against the query cases: 27 padded to "0027", version 1.4.0 as "140",
// "M", OS 10.15 as "1015", then "00000". A reply of "LATEST" offers nothing, so no question is
// asked.
TEST_F(Fixture, QueryForVersion140OnOs1015)
{
    FakeUpdateServer server;
    ASSERT_TRUE(runCheck(server.address()));
    ASSERT_EQ(server.paths.size(), 1);
    EXPECT_EQ(server.paths[0], QStringLiteral("/version/versionb.html?p=0027140M101500000"));
    EXPECT_TRUE(prompts.questions.isEmpty());
}

// Alternate skips the offered version: "1.4.1" is stored as 141, no URL is opened, and the next
// query carries 141 where 140 stood. The second reply, "LATEST", asks nothing, so the question
// count stays one.
TEST_F(Fixture, SkippingAVersionStoresItAndLaterQueriesCarryIt)
{
    FakeUpdateServer server;
    server.body = "1.4.1";
    prompts.answers.push_back(Prompts::Alternate);
    ASSERT_TRUE(runCheck(server.address()));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0],
              QStringLiteral("A new version of this program, 1.4.1, is now available. Would you like your web "
                             "browser to open the download page so you can get a copy?"));
    EXPECT_EQ(skipped, 141);
    EXPECT_TRUE(opened.isEmpty());

    server.body = "LATEST";
    ASSERT_TRUE(runCheck(server.address()));
    ASSERT_EQ(server.paths.size(), 2);
    EXPECT_TRUE(server.paths[1].endsWith(QStringLiteral("0027141M101500000"))) << server.paths[1].toStdString();
    EXPECT_EQ(prompts.questions.size(), 1);
}

// The reply word ends at the first blank, so ", 1.5.0b2, " appears in the question. Action opens
// the download URL and stores nothing; Cancel neither opens nor stores, so the same offer is asked
// again; Alternate then stores 150, the "b2" taking no part in the number.
TEST_F(Fixture, AnswersYesAndNotNow)
{
    FakeUpdateServer server;
    server.body = "1.5.0b2 is out\r\n";
    prompts.answers.push_back(Prompts::Action);
    ASSERT_TRUE(runCheck(server.address()));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral(", 1.5.0b2, ")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.com/dl/")});
    EXPECT_EQ(skipped, 0);

    prompts.answers.push_back(Prompts::Cancel);
    ASSERT_TRUE(runCheck(server.address()));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(skipped, 0);

    prompts.answers.push_back(Prompts::Alternate);
    ASSERT_TRUE(runCheck(server.address()));
    EXPECT_EQ(skipped, 150);
}

// None of these replies asks: the word LATEST in any letter case, an empty body, statuses other
// than 200 (including a redirect), an HTML page, and a body whose first line is empty. An
// Alternate answer is queued each time so that a stray question would also change `skipped`;
// clearing afterwards keeps it from carrying over.
TEST_F(Fixture, RepliesThatOfferNothing)
{
    struct Case {
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {200, "LATEST"},    {200, "latest"}, {200, "LATEST more"}, {200, "LATEST\n"}, {200, "LATEST\r\n"},
        {200, "Latest\tx"}, {200, ""},       {404, "1.4.1"},       {500, "2.0.0"},    {200, "<html>error</html>"},
        {200, "\n1.4.1"},   {301, "1.4.1"},
    };
    FakeUpdateServer server;
    for (const Case &c : cases) {
        server.status = c.status;
        server.body = c.body;
        prompts.answers.push_back(Prompts::Alternate);
        ASSERT_TRUE(runCheck(server.address())) << c.body.toStdString();
        EXPECT_TRUE(prompts.questions.isEmpty()) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(skipped, 0);
        prompts.answers.clear();
    }
}

TEST_F(Fixture, RefusedConnectionShowsNothing)
{
    // The probe takes a free port and closes it at the end of the block, so the check's connection
    // is refused; it must still finish and ask nothing.
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ASSERT_TRUE(runCheck(QStringLiteral("127.0.0.1:%1").arg(port)));
    EXPECT_TRUE(prompts.questions.isEmpty());
}

// With no server the check sends nothing but still emits finished, which runCheck waits on.
TEST_F(Fixture, NoServerConfiguredSendsNothing)
{
    ASSERT_TRUE(runCheck(QString()));
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// The version part is the higher of the running 1.4.0 and the stored one: 0 and 139 give 140, 141
// gives 141, and 1412 also gives 141. Minor OS numbers take two digits (10.9 as "1009"), and a
// first field of 12345 keeps "1234".
TEST(VersionCheckQuery, VersionAndOsParts)
{
    struct Case {
        int64_t last;
        VersionCheck::OsVersion os;
        const char *code;
    };
    const Case cases[] = {
        {0, {10, 15}, "0027140M101500000"},   {140, {10, 15}, "0027140M101500000"},
        {141, {10, 15}, "0027141M101500000"}, {1412, {10, 15}, "0027141M101500000"},
        {139, {10, 9}, "0027140M100900000"},  {0, {12, 6}, "0027140M120600000"},
        {0, {13, 4}, "0027140M130400000"},    {0, {12, 0}, "0027140M120000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionCheck::queryCode(27, 1, 4, 0, c.last, c.os), QString::fromLatin1(c.code)) << c.code;
    EXPECT_EQ(VersionCheck::queryCode(12345, 1, 4, 0, 0, {10, 15}), QStringLiteral("1234140M101500000"));
}

// Leading numbers are read: "12" is 12.0, "22.04" is 22.4, "6.1.0-18-amd64" is 6.1; a text with no
// number gives major 0. The running system's own version must have a nonzero major.
TEST(VersionCheckQuery, LinuxVersionTexts)
{
    auto v = VersionCheck::parseOsVersion(QStringLiteral("12"));
    EXPECT_EQ(v.major, 12);
    EXPECT_EQ(v.minor, 0);
    v = VersionCheck::parseOsVersion(QStringLiteral("22.04"));
    EXPECT_EQ(v.major, 22);
    EXPECT_EQ(v.minor, 4);
    v = VersionCheck::parseOsVersion(QStringLiteral("6.1.0-18-amd64"));
    EXPECT_EQ(v.major, 6);
    EXPECT_EQ(v.minor, 1);
    v = VersionCheck::parseOsVersion(QStringLiteral("rolling"));
    EXPECT_EQ(v.major, 0);
    const auto sys = VersionCheck::systemOsVersion();
    EXPECT_GT(sys.major, 0);
}

// replyWord cuts at a blank, tab or line break; an empty reply gives an empty word.
TEST(VersionCheckReply, WordEndsAtBlankOrLineBreak)
{
    EXPECT_EQ(VersionCheck::replyWord(QStringLiteral("1.4.1 more")), QStringLiteral("1.4.1"));
    EXPECT_EQ(VersionCheck::replyWord(QStringLiteral("1.4.1\r\n")), QStringLiteral("1.4.1"));
    EXPECT_EQ(VersionCheck::replyWord(QStringLiteral("1.4.1\tx")), QStringLiteral("1.4.1"));
    EXPECT_EQ(VersionCheck::replyWord(QStringLiteral("1.4.1")), QStringLiteral("1.4.1"));
    EXPECT_EQ(VersionCheck::replyWord(QString()), QString());
}

// The application object's start-up and its check, in temporary folders with
// the probe library and the update server on loopback.
class AppCheck : public Fixture {
protected:
    // The application's default server is pointed at this test's fake server, so its own checks
    // land there; the previous value is kept for TearDown.
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        savedServer = VersionCheck::defaultServer();
        VersionCheck::defaultServer() = server.address();
    }
    // The application shuts down while the fake server and prompts are still in place; then the
    // default server is restored and BeaconCore is pointed back at AppPaths::libraryPath().
    void TearDown() override
    {
        if (app) {
            app->shutdown();
            app.reset();
        }
        VersionCheck::defaultServer() = savedServer;
        BeaconCore::setLibraryPath(AppPaths::libraryPath());
        Fixture::TearDown();
    }
    void writePrefs(bool noUpdateCheck)
    {
        PreferencesRecord r = testsupport::quietPreferences();
        r.noUpdateCheck = noUpdateCheck;
        tmp.writePreferences(r);
    }
    // The requests the start-up sent: every request but the test's own
    // check's, told apart by what they ask (this build's version and this
    // machine's system, against 1.4.0 on 10.15), never by their order: the
    // two travel on connections of their own.  The test's own check, started
    // after the start-up, is answered before this counts, so a start-up
    // request that was on its way has arrived.
    int startUpRequests()
    {
        const QString ownQuery = QStringLiteral("/version/versionb.html?p=0027140M101500000");
        EXPECT_TRUE(runCheck(server.address())) << "the test's own check";
        EXPECT_EQ(server.paths.count(ownQuery), 1) << server.paths.join(QLatin1Char(' ')).toStdString();
        return int(server.paths.size()) - int(server.paths.count(ownQuery));
    }

    testsupport::TempAppFolders tmp;
    FakeUpdateServer server;
    QString savedServer;
    std::unique_ptr<probe::ProbeSession> probe;
    std::unique_ptr<AppObject> app;
};

// With the check off, the only request that may reach the server is the test's own, which
// startUpRequests leaves out.
TEST_F(AppCheck, NoUpdateCheckSendsNoRequest)
{
    writePrefs(true);
    app = std::make_unique<AppObject>();
    app->start();
    EXPECT_EQ(startUpRequests(), 0) << server.paths.join(QLatin1Char(' ')).toStdString();
}

// The question being waited on shows the start-up's reply has been handled before the requests are
// counted.
TEST_F(AppCheck, StartUpSendsOneRequestWhenTheCheckIsOn)
{
    writePrefs(false);
    app = std::make_unique<AppObject>();
    app->start();
    // A newer version on offer makes the program ask: the question is the
    // sign that it has had its answer.
    server.body = "99.0.0";
    ASSERT_TRUE(testsupport::waitFor([&] { return !prompts.questions.isEmpty(); }))
        << "the start-up's question; requests seen: " << server.paths.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(startUpRequests(), 1) << server.paths.join(QLatin1Char(' ')).toStdString();
}

// The application is constructed but not started. checkForApplication reads 141 from the
// application object into the query and writes the skipped 150 back to it. The OS part comes from
// this machine, so only its length (17 characters) and its trailing zeros are checked.
TEST_F(AppCheck, TheApplicationsCheckReadsAndStoresTheSkippedVersion)
{
    app = std::make_unique<AppObject>();
    appObject().lastUpdateCheckVersion = 141;
    server.body = "1.5.0";
    prompts.answers.push_back(Prompts::Alternate);
    VersionCheck *check = VersionCheck::checkForApplication();
    bool ended = false;
    QObject waiting; // drops the connection if the wait gives up
    QObject::connect(check, &VersionCheck::finished, &waiting, [&ended] { ended = true; });
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }))
        << "the check never finished; requests seen: " << server.paths.join(QLatin1Char(' ')).toStdString() << "; "
        << prompts.questions.size() << " questions shown";
    ASSERT_EQ(server.paths.size(), 1);
    EXPECT_TRUE(server.paths[0].startsWith(QStringLiteral("/version/versionb.html?p=0027141M")))
        << server.paths[0].toStdString();
    EXPECT_TRUE(server.paths[0].endsWith(QStringLiteral("00000")));
    EXPECT_EQ(server.paths[0].size(), int(QStringLiteral("/version/versionb.html?p=").size()) + 17);
    EXPECT_EQ(appObject().lastUpdateCheckVersion, 150);
}

} // namespace
