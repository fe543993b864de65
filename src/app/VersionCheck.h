// VersionCheck: asks the update server once whether a newer version exists,
// and offers the download page, a later reminder or skipping that version.
//
// The application object creates one at start-up (unless the user switched
// the check off), calls checkForLatestVersion and forgets it: the check owns
// itself and deletes itself once its request has ended, answered or not.
// Runs on the UI thread; the request runs in Qt's networking and the reply is
// handled in the event loop.  The dialog goes through Prompts, the browser
// through openUrlHook(), so tests replace both.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

class VersionCheck : public QObject {
    Q_OBJECT
public:
    struct OsVersion {
        int major = 0;
        int minor = 0;
    };
    // Where the skipped version lives (the application's lastUpdateCheckVersion).
    struct SkipSetting {
        std::function<int64_t()> read;
        std::function<void(int64_t)> store;
    };

    VersionCheck(int appMajor, int appMinor, int appFix, SkipSetting skipSetting, QObject *parent = nullptr);
    ~VersionCheck() override;

    // Builds the query code and starts the GET; returns at once.
    void checkForLatestVersion(int64_t programNumber, const QString &webPage);
    // Handles a complete reply: the dialog when it names a newer version.
    void onPageReceived(const QString &url, int64_t httpStatus, const QString &body);

    // Parts of the last query, as sent.
    QString OS;
    QString version;
    QString osVersion;
    QString programNumber;
    QString downloadUrl;

    // The request's path and query ("/version/versionb.html?p=...").
    QString requestPath() const;

    // Overrides for tests: the server ("host" or "host:port") and the OS version.
    void setServer(const QString &hostAndPort) { m_server = hostAndPort; }
    void setOsVersion(OsVersion v)
    {
        m_os = v;
        m_osOverridden = true;
    }

    // Pure pieces of the check.
    static QString queryCode(int64_t programNumber, int appMajor, int appMinor, int appFix,
                             int64_t lastUpdateCheckVersion, OsVersion os);
    // The first word of a reply: up to the first blank, CR, LF or tab.
    static QString replyWord(const QString &body);
    // Only a successful reply whose word starts with a digit names a newer version.
    static bool namesNewerVersion(int64_t httpStatus, const QString &word);
    // The running system's version: the distribution's "major.minor" where it has
    // a numeric one, else the kernel's.
    static OsVersion systemOsVersion();
    static OsVersion parseOsVersion(const QString &text);

    // The application's check: version and skipped version of appObject(), the
    // program number and web page of UpdateConfig.  Returns the running check.
    static VersionCheck *checkForApplication();
    // Server every new check asks ("host" or "host:port"); tests point it at 127.0.0.1.
    static QString &defaultServer();

    // Opens an address in the default browser (QDesktopServices); tests swap it.
    static std::function<void(const QUrl &)> &openUrlHook();

signals:
    // The request has ended (reply handled, or failed); the check deletes itself next.
    void finished();

private:
    void fillQuery(int64_t programNumberValue, const QString &webPage, int64_t skipped, OsVersion os);
    void replyFinished(QNetworkReply *reply);

    int m_major;
    int m_minor;
    int m_fix;
    SkipSetting m_skip;
    QString m_server;
    OsVersion m_os;
    bool m_osOverridden = false;
    QNetworkAccessManager *m_net = nullptr;
};
