/*
 * Checks once for a newer version by sending a fixed-width query code as an HTTP GET to the
 * configured server. fillQuery builds the code from the program number, the app version (or the
 * skipped version when that is higher), an OS letter and the OS version. replyFinished reads the
 * reply's first word; onPageReceived offers a download only when that word starts with a digit.
 * "Skip This Version" stores the offered version without dots, and the next query sends it in
 * place of a lower app version. Every path ends by emitting finished and deleting the check later.
 */
#include "app/VersionCheck.h"

#include "app/AppObject.h"
#include "app/UpdateConfig.h"
#include "model/Prompts.h"
#include "model/TextNumber.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace {
// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.app.update.debug=true").
Q_LOGGING_CATEGORY(lcUpdate, "mdgps.app.update", QtWarningMsg)

// Decimal digits with at least `width` digits (leading zeros); negatives count as 0.
QString zeroPadded(int64_t value, int width)
{
    if (value < 0)
        value = 0;
    // width is only a minimum: 27 with width 4 gives "0027", and longer values are cut later by
    // fillQuery.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

const QString kPathPrefix = QStringLiteral("/version/versionb.html?p=");
} // namespace

VersionCheck::VersionCheck(int appMajor, int appMinor, int appFix, SkipSetting skipSetting, QObject *parent)
    : QObject(parent), m_major(appMajor), m_minor(appMinor), m_fix(appFix), m_skip(std::move(skipSetting)),
      m_server(defaultServer())
{}

VersionCheck::~VersionCheck() = default;

QString VersionCheck::queryCode(int64_t programNumber, int appMajor, int appMinor, int appFix,
                                int64_t lastUpdateCheckVersion, OsVersion os)
{
    // A throwaway check with no skip setting; only fillQuery runs, so nothing is sent. For 27,
    // 1.2.3, skip 0 and OS 6.5 the result is "0027123M060500000".
    VersionCheck check(appMajor, appMinor, appFix, {});
    check.fillQuery(programNumber, QString(), lastUpdateCheckVersion, os);
    return check.requestPath().mid(kPathPrefix.size());
}

void VersionCheck::fillQuery(int64_t programNumberValue, const QString &webPage, int64_t skipped, OsVersion os)
{
    OS = QStringLiteral("M");
    osVersion = zeroPadded(os.major, 2) + zeroPadded(os.minor, 2);
    downloadUrl = webPage;
    version = QString::number(m_major) + QString::number(m_minor) + QString::number(m_fix);
    // Compared as whole numbers: app 1.2.3 gives "123", so a stored skip of 130 sends "130"
    // instead.
    if (skipped > TextNumber::leadingInteger(version))
        version = QString::number(skipped);
    programNumber = zeroPadded(programNumberValue, 4);

    // Cuts each part to its fixed width (4, 3, 1 and 4 characters), so the code's length does not
    // depend on the inputs.
    programNumber.truncate(4);
    version.truncate(3);
    OS.truncate(1);
    osVersion.truncate(4);
}

void VersionCheck::checkForLatestVersion(int64_t programNumberValue, const QString &webPage)
{
    const OsVersion os = m_osOverridden ? m_os : systemOsVersion();
    // Without a reader, the skipped version counts as 0 and the app's own version is sent.
    fillQuery(programNumberValue, webPage, m_skip.read ? m_skip.read() : 0, os);
    if (m_server.isEmpty()) {
        qCDebug(lcUpdate, "update check: no update server is configured in this build");
        // Queued rather than emitted at once, so a caller that connects to finished after
        // checkForLatestVersion returns still receives it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit finished();
                deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }

    // m_server is pasted in as written, so "host:port" picks the port; otherwise HTTP's default
    // port is used.
    QNetworkRequest request(QUrl(QStringLiteral("http://") + m_server + requestPath()));
    // The check itself sets no time-out; this only bounds how long a silent
    // server can keep the check object alive.
    request.setTransferTimeout(60000);
    // Created on first use as a child of the check, so it is deleted together with the check.
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_net->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

QString VersionCheck::requestPath() const
{
    return kPathPrefix + programNumber + version + OS + osVersion + QStringLiteral("00000");
}

void VersionCheck::replyFinished(QNetworkReply *reply)
{
    // Deferred, because this runs inside the reply's finished signal.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status: the connection failed, was refused or timed out.  Nothing
    // is shown and nothing retried; the next chance is the next start.
    if (status.isValid())
        onPageReceived(reply->url().toString(), status.toLongLong(), QString::fromUtf8(reply->readAll()));
    // Emitted whether or not a page was handled, so finished always marks the end of the check.
    emit finished();
    deleteLater();
}

QString VersionCheck::replyWord(const QString &body)
{
    qsizetype end = 0;
    // Stops at the first blank, CR, LF or tab: "2.5.1\r\nmore" gives "2.5.1", and a body that
    // starts with a blank gives an empty word.
    while (end < body.size()) {
        const QChar c = body.at(end);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            break;
        ++end;
    }
    return body.left(end);
}

bool VersionCheck::namesNewerVersion(int64_t httpStatus, const QString &word)
{
    if (httpStatus != 200)
        return false;
    if (word.compare(QLatin1String("LATEST"), Qt::CaseInsensitive) == 0)
        return false;
    // "2.5.1" passes, while "LATEST", an empty word or any status other than 200 do not.
    return !word.isEmpty() && word.at(0) >= QLatin1Char('0') && word.at(0) <= QLatin1Char('9');
}

void VersionCheck::onPageReceived(const QString &, int64_t httpStatus, const QString &body)
{
    const QString word = replyWord(body);
    // Error pages, empty bodies and words that are not a version number are
    // not offers of a new version.
    if (!namesNewerVersion(httpStatus, word))
        return;
    QString dotless = word;
    // "2.5.1" becomes "251", which is stored as the skipped version 251.
    dotless.remove(QLatin1Char('.'));

    const QString message =
        QStringLiteral("A new version of this program, ") + word
        + QStringLiteral(", is now available. Would you like your web browser to open the download page so you "
                         "can get a copy?");
    // Action is "Yes" and Alternate is "Skip This Version"; "Not Now" stores nothing, so a later
    // check may offer the same version again.
    const Prompts::Answer answer = Prompts::instance().ask(
        message, QString(), QStringLiteral("Yes"), QStringLiteral("Not Now"), QStringLiteral("Skip This Version"));
    if (answer == Prompts::Action) {
        // downloadUrl is the web page handed to fillQuery; it is empty when the check was built
        // through queryCode.
        openUrlHook()(QUrl(downloadUrl));
    } else if (answer == Prompts::Alternate) {
        if (m_skip.store)
            m_skip.store(TextNumber::leadingInteger(dotless));
    }
}

VersionCheck::OsVersion VersionCheck::parseOsVersion(const QString &text)
{
    OsVersion v;
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (!parts.isEmpty() && !parts[0].isEmpty() && parts[0].at(0).isDigit()) {
        // "6.5.0-21-generic" splits into "6", "5", ... and gives 6 and 5; a first part that does
        // not start with a digit leaves 0.0. The clamp to 9999 keeps each number within four
        // digits.
        v.major = static_cast<int>(std::clamp<int64_t>(TextNumber::leadingInteger(parts[0]), 0, 9999));
        if (parts.size() > 1 && !parts[1].isEmpty() && parts[1].at(0).isDigit())
            v.minor = static_cast<int>(std::clamp<int64_t>(TextNumber::leadingInteger(parts[1]), 0, 9999));
    }
    return v;
}

VersionCheck::OsVersion VersionCheck::systemOsVersion()
{
    const QOperatingSystemVersion qos = QOperatingSystemVersion::current();
    if (qos.majorVersion() > 0)
        return {qos.majorVersion(), qMax(0, qos.minorVersion())};
    // Tried only when Qt has no major version: the product version if it starts with a digit, else
    // the kernel version.
    const QString product = QSysInfo::productVersion();
    if (!product.isEmpty() && product.at(0).isDigit())
        return parseOsVersion(product);
    return parseOsVersion(QSysInfo::kernelVersion());
}

std::function<void(const QUrl &)> &VersionCheck::openUrlHook()
{
    static std::function<void(const QUrl &)> hook = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return hook;
}

QString &VersionCheck::defaultServer()
{
    // Read from the build setting only once. Each check copies it in its constructor, so changing
    // it affects only checks created afterwards.
    static QString server = QString::fromLatin1(UpdateConfig::serverAddress);
    return server;
}

VersionCheck *VersionCheck::checkForApplication()
{
    // The check may outlive the application object at quit: then it stores nothing.
    SkipSetting skip{[] { return AppObject::exists() ? int64_t(appObject().lastUpdateCheckVersion) : int64_t(0); },
                     [](int64_t v) {
                         if (AppObject::exists())
                             appObject().lastUpdateCheckVersion = v;
                     }};
    // No parent: the check owns itself and is freed by its own deleteLater.
    auto *check =
        new VersionCheck(AppObject::MajorVersion, AppObject::MinorVersion, AppObject::BugVersion, std::move(skip));
    check->checkForLatestVersion(UpdateConfig::programNumber, QString::fromLatin1(UpdateConfig::webPage));
    return check;
}
