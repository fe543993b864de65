#include "decodes/CountStatistics.h"

#include "decodes/DecodeFile.h"
#include "model/AppPaths.h"
#include "model/Prompts.h"
#include "model/SafeFileWrite.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cmath>

namespace CountStatistics {

namespace {
// The search for the earliest time starts here; later times never lower it.
constexpr uint32_t kNoEarlierThan = 2147483647u;
} // namespace

QString statisticsFileName() { return QStringLiteral("count_statistics.txt"); }
QString savedFolderName() { return QStringLiteral("saved"); }

bool isDecodeFileName(const QString &fileName) { return fileName.toUpper().endsWith(QLatin1String(".DEC")); }

QString dateText(uint32_t unixSeconds)
{
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(unixSeconds), Qt::UTC).date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString frequencyText(double kHz)
{
    QString s = QString::number(kHz, 'g', 7);
    if (!s.contains(QLatin1Char('e')) || !std::isfinite(kHz))
        return s;
    // Very large or very small values: the same seven digits without exponent.
    const double rounded = s.toDouble();
    const int magnitude = rounded == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(rounded))));
    s = QString::number(rounded, 'f', std::max(0, 6 - magnitude));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

namespace {
// Entries cut short by the end of the file were dropped by the codec; those
// read in full are counted.
QByteArray linesForRecords(const DecodeFile::ReadResult &read)
{
    uint32_t earliest = kNoEarlierThan;
    for (const DecodesRecord &r : read.records)
        for (uint32_t t : r.timestamps)
            if (t < earliest)
                earliest = t;

    const QString date = dateText(earliest);
    QByteArray out;
    for (const DecodesRecord &r : read.records) {
        const QString line = date + QLatin1Char('\t') + QString::number(r.id) + QLatin1Char('\t')
                             + frequencyText(r.frequency) + QLatin1Char('\t') + QString::number(r.baud)
                             + QLatin1Char('\t') + QString::number(qulonglong(r.timestamps.size())) + QLatin1Char('\n');
        out += line.toLatin1();
    }
    return out;
}
} // namespace

QByteArray linesForDecodes(const QByteArray &decodesFileBytes)
{
    return linesForRecords(DecodeFile::decode(decodesFileBytes));
}

void countDecodesForFile(const QString &path, QIODevice &out)
{
    if (path.isEmpty() || !isDecodeFileName(QFileInfo(path).fileName()))
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    // Read through the codec from the device: it never allocates more than
    // the file really holds.
    out.write(linesForRecords(DecodeFile::decode(in)));
}

bool countDecodesForAllFilesInDirectory(const QString &folder, const QString &outputFile, QString *why)
{
    if (folder.isEmpty() || outputFile.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Gathered whole, then written in one go: a failure keeps the old file.
    QBuffer lines;
    lines.open(QIODevice::WriteOnly);
    // Items by name, so the same folder always gives the same file.
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &item : items)
        countDecodesForFile(item.filePath(), lines);
    return SafeFileWrite::replace(outputFile, lines.data(), why);
}

void countDecodesInDirectory(Prompts &prompts)
{
    const QDir app(AppPaths::applicationFolder());
    const QString saved = app.filePath(savedFolderName());
    if (!QFileInfo(saved).isDir()) {
        prompts.message(QStringLiteral("not a directory"));
        return;
    }
    const QString output = app.filePath(statisticsFileName());
    QString why;
    if (!countDecodesForAllFilesInDirectory(saved, output, &why))
        prompts.message(QStringLiteral("Could not save \"%1\": %2. A file already there was left as it was.")
                            .arg(QDir::toNativeSeparators(output), why));
}

} // namespace CountStatistics
