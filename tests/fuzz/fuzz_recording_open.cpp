// libFuzzer target: openRecording on arbitrary bytes under a name chosen by the
// first byte (fixed names of every scheme, or one made from the input), then
// the sample reads to the end.  Most inputs are padded with zeros to the
// 3000-byte header block so that the readers are reached at all.  Any accepted recording must carry a sane
// sample rate and a stream within the header block.
#include "model/Prompts.h"
#include "recording/RecordingFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
class SilentPrompts : public Prompts {
public:
    void message(const QString &) override {}
    Answer ask(const QString &, const QString &, const QString &, const QString &, const QString &) override
    {
        return Cancel;
    }
    QStringList openFiles(const QString &, const QString &, bool, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
};

void discard(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Setup {
    Setup()
    {
        Prompts::install(&prompts);
        qInstallMessageHandler(&discard);
        QLoggingCategory::setFilterRules(QStringLiteral("mdgps.recording.debug=true"));
    }
    SilentPrompts prompts;
    QTemporaryDir dir;
};

const char *const kNames[] = {
    "rec.wav",
    "SDRSharp_20240301_221505Z_297500Hz_IQ.wav",
    "07-45-30_289500Hz.wav",
    "rx1_2021-03-14T05_07_09Z_285.50_iq.wav",
    "20210314T050709Z_285500_iq.wav",
};

// A file name made from the input: up to 40 bytes mapped to safe characters.
QString nameFrom(const uint8_t *&data, size_t &size, uint8_t mode)
{
    static const char kChars[] = "0123456789_-.TZHzkiqwavSDRSharp";
    QString name = (mode & 1) ? QStringLiteral("SDRSharp_") : QString();
    size_t n = std::min<size_t>(size, data[0] % 41);
    for (size_t i = 1; i <= n && i < size; ++i)
        name += QLatin1Char(kChars[data[i] % (sizeof(kChars) - 1)]);
    const size_t used = std::min(size, n + 1);
    data += used;
    size -= used;
    name += (mode & 2) ? QStringLiteral("_iq.wav") : QStringLiteral("Hz.wav");
    return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    QString name;
    const uint8_t mode = selector % 8;
    if (mode < 5)
        name = QString::fromLatin1(kNames[mode]);
    else if (mode < 7)
        name = nameFrom(data, size, selector / 8);
    else
        name = QString::fromLatin1(kNames[(selector / 8) % 5]);
    const bool pad = mode != 7;

    const QString path = setup.dir.filePath(name);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
        if (pad && size < 3000)
            f.write(QByteArray(static_cast<qsizetype>(3000 - size), '\0'));
    }

    RecordingFile rec(Prompts::installed());
    rec.openRecording(path);
    if (rec.dataLength > 0) {
        if (rec.framesPerSecond < 1 || rec.framesPerSecond > RecordingFile::kMaxSampleRate)
            std::abort();
        if (!rec.sampleStream || rec.sampleStream->pos() > 3000)
            std::abort();
    }
    std::vector<char> block(4096);
    rec.readBytes(rec.framesPerSecond * 4);
    while (rec.readBytesInto(block.data(), static_cast<int64_t>(block.size())) > 0) {
    }
    if (!rec.atEndOfFile())
        std::abort();
    QFile::remove(path);
    return 0;
}
