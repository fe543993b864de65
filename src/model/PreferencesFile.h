// PreferencesFile: where "MerivaneDGPS Prefs" is read from and written to.
//
// Read: the file beside the application (AppPaths::applicationFolder()) when
// one is there, else the one in the configuration folder
// (AppPaths::configFolder()); none at all means "use the defaults".
// Write: always the configuration folder, through a temporary file in the
// same folder that replaces the old file only once it is complete
// (SafeFileWrite), so a failed write leaves the previous settings intact.
// Failures raise PreferencesFileError.  UI thread.
#pragma once

#include "model/ErrorNumber.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

class PreferencesFileError : public std::runtime_error, public ErrorNumber {
public:
    PreferencesFileError(const QString &message, int number);
    // A failure at `path`, for the system's `reason`.
    PreferencesFileError(const QString &message, int number, const QString &path, const QString &reason);
    int errorNumber() const override { return m_number; }
    // The file that could not be read or written, and why (the system's text).
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }

private:
    int m_number;
    QString m_path;
    QString m_reason;
};

class PreferencesFile {
public:
    static const QString &fileName(); // "MerivaneDGPS Prefs"

    // Path of the file to read, or empty when there is none at either place.
    static QString pathToRead();
    // Path the file is written to.
    static QString pathToWrite();

    // The contents of the file to read; nullopt when there is no file.
    // Raises PreferencesFileError when it exists but cannot be read.
    static std::optional<QByteArray> load();
    // Replaces the file in the configuration folder with data.
    // Raises PreferencesFileError when that fails; the old file stays.
    static void save(const QByteArray &data);
    // What the user is told when save() failed at quit: which file, the
    // system's reason, and that the file already there was kept (or that
    // none was written).
    static QString saveFailedMessage(const PreferencesFileError &error);
};
