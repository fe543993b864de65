// TempAppFolders: a temporary folder holding an application folder
// ("app", with "app/Resources") and a configuration folder ("config"), bound
// as the AppPaths overrides for the life of the object; plus small file
// helpers.  Owned by one test fixture or test body; main thread only.
#pragma once

#include "model/AppPaths.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Writes `data` to `path`, replacing it; a failed open fails the test.
inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The bytes of `path`, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The defaults of a new preferences file, with the update check off.
inline PreferencesRecord quietPreferences()
{
    PreferencesRecord prefs;
    PreferencesCodec::setDefaults(prefs);
    prefs.noUpdateCheck = true;
    return prefs;
}

class TempAppFolders {
public:
    TempAppFolders()
    {
        if (!m_dir.isValid())
            return;
        QDir(m_dir.path()).mkpath(QStringLiteral("app/Resources"));
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        AppPaths::setApplicationFolder(appFolder());
        AppPaths::setConfigFolder(configFolder());
    }
    ~TempAppFolders() { AppPaths::resetOverrides(); }
    TempAppFolders(const TempAppFolders &) = delete;
    TempAppFolders &operator=(const TempAppFolders &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    QString appFolder() const { return filePath(QStringLiteral("app")); }
    QString configFolder() const { return filePath(QStringLiteral("config")); }
    // The preferences file in the configuration folder, and the one beside the application.
    QString configPrefs() const { return filePath(QStringLiteral("config/MerivaneDGPS Prefs")); }
    QString besidePrefs() const { return filePath(QStringLiteral("app/MerivaneDGPS Prefs")); }
    // The shipped station listing the application reads at start.
    QString listingPath() const { return filePath(QStringLiteral("app/Resources/DGPSSTATIONLISTING.TXT")); }

    void writeListing(const QByteArray &text) const { writeFile(listingPath(), text); }
    void writePreferences(const PreferencesRecord &prefs) const
    {
        writeFile(configPrefs(), PreferencesCodec::write(prefs));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
