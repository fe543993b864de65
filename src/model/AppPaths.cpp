/*
 * Each getter returns its override when one is set and otherwise a default: a location derived
 * from the executable's folder, or the standard generic config location. An empty string stands
 * for "no override", so setting "" also brings back the default. resetOverrides clears all three
 * at once.
 */
#include "model/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_appFolder;
QString g_libraryPath;
QString g_configFolder;

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before a QCoreApplication exists, the executable's path is read from the /proc/self/exe
    // link.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}
} // namespace

QString AppPaths::applicationFolder()
{
    if (!g_appFolder.isEmpty())
        return g_appFolder;
    // cleanPath resolves the "..", e.g. /opt/MerivaneDGPS/bin/.. becomes /opt/MerivaneDGPS.
    return QDir::cleanPath(executableFolder() + QStringLiteral("/.."));
}

QString AppPaths::resourcesFolder() { return applicationFolder() + QStringLiteral("/Resources"); }

QString AppPaths::libraryPath()
{
    if (!g_libraryPath.isEmpty())
        return g_libraryPath;
    return applicationFolder() + QStringLiteral("/lib/libbeaconcore.so");
}

QString AppPaths::configFolder()
{
    if (!g_configFolder.isEmpty())
        return g_configFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void AppPaths::setApplicationFolder(const QString &path) { g_appFolder = path; }
void AppPaths::setLibraryPath(const QString &path) { g_libraryPath = path; }
void AppPaths::setConfigFolder(const QString &path) { g_configFolder = path; }

void AppPaths::resetOverrides()
{
    g_appFolder.clear();
    g_libraryPath.clear();
    g_configFolder.clear();
}
