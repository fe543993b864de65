/*
 * Caches one file's text in each ResourceText, keyed by the last folder it was asked for. Each
 * accessor keeps a function-local static ResourceText and passes it AppPaths::resourcesFolder() on
 * every call.
 */
#include "model/ResourceTexts.h"

#include "model/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ResourceText::text(const QString &folder)
{
    // Only the last folder is remembered, so asking for folders A, B and then A reads the file
    // again at each switch.
    if (m_loaded && folder == m_loadedFrom)
        return m_permaText;
    m_loaded = true; // a failed first attempt is not repeated for the same folder
    m_loadedFrom = folder;
    // The text is cleared before the checks, so a failed read returns empty text rather than the
    // previous folder's text.
    m_permaText.clear();
    if (!QFileInfo(folder).isDir())
        return m_permaText;
    QFile file(QDir(folder).filePath(m_fileName));
    if (!file.open(QIODevice::ReadOnly))
        return m_permaText;
    m_permaText = QString::fromUtf8(file.readAll());
    return m_permaText;
}

QString dgpsStationListing()
{
    static ResourceText text(QStringLiteral("DGPSSTATIONLISTING.TXT"));
    return text.text(AppPaths::resourcesFolder());
}

QString stateline()
{
    static ResourceText text(QStringLiteral("stateline.txt"));
    return text.text(AppPaths::resourcesFolder());
}

QString countyline()
{
    static ResourceText text(QStringLiteral("countyline.txt"));
    return text.text(AppPaths::resourcesFolder());
}
