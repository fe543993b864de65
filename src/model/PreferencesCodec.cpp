#include "model/PreferencesCodec.h"

#include "model/DefaultPorts.h"

#include <QtEndian>

#include <cstring>

namespace {

// Big-endian reader.  A field that the data does not hold whole (it lies past
// the end) reads as the fallback given, and the reader stays at the end.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    qint64 remaining() const { return m_data.size() - m_pos; }

    quint32 u32(quint32 fallback = 0)
    {
        if (remaining() < 4) {
            m_pos = m_data.size();
            return fallback;
        }
        const quint32 v = qFromBigEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    qint64 int32(qint64 fallback = 0)
    {
        return remaining() < 4 ? (m_pos = m_data.size(), fallback) : qint64(qint32(u32()));
    }
    qint64 uint32(qint64 fallback = 0) { return remaining() < 4 ? (m_pos = m_data.size(), fallback) : qint64(u32()); }
    double dbl(double fallback = 0.0)
    {
        if (remaining() < 8) {
            m_pos = m_data.size();
            return fallback;
        }
        const quint64 bits = qFromBigEndian<quint64>(m_data.constData() + m_pos);
        m_pos += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool boolean(bool fallback = false)
    {
        if (remaining() < 1)
            return fallback;
        return m_data.at(m_pos++) != 0;
    }
    QString text(const QString &fallback = QString())
    {
        if (remaining() < 1)
            return fallback;
        const int n = quint8(m_data.at(m_pos++));
        if (remaining() < n) {
            m_pos = m_data.size();
            return fallback;
        }
        const QString s = QString::fromUtf8(m_data.constData() + m_pos, n);
        m_pos += n;
        return s;
    }
    void skip(qint64 n) { m_pos = remaining() < n ? m_data.size() : m_pos + n; }

private:
    const QByteArray &m_data;
    qint64 m_pos = 0;
};

class Writer {
public:
    explicit Writer(QByteArray &out) : m_out(out) {}

    void u32(quint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        m_out.append(b, 4);
    }
    void int32(qint64 v) { u32(quint32(qint32(v))); } // low 32 bits
    void uint32(qint64 v) { u32(quint32(v)); }        // low 32 bits
    void dbl(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToBigEndian(bits, b);
        m_out.append(b, 8);
    }
    void boolean(bool v) { m_out.append(char(v ? 1 : 0)); }
    void text(const QString &s)
    {
        const QByteArray bytes = PreferencesCodec::storedText(s);
        m_out.append(char(quint8(bytes.size())));
        m_out.append(bytes);
    }
    void zeros(int int32Count) { m_out.append(QByteArray(int32Count * 4, '\0')); }

private:
    QByteArray &m_out;
};

} // namespace

void PreferencesCodec::setDefaults(PreferencesRecord &r)
{
    r.ourLat = 40.0;
    r.ourLon = -77.0;
    r.maxZCountError = 15;
    r.zCountOffset = 24;
    r.halfKHzChannels = 0;
    r.noUpdateCheck = false;
    r.allMsgTypes = false;
    r.audioFileSettings.tunedFreq = 300.0;
    r.audioFileSettings.bandwidth = 4.0;
    r.audioFileSettings.deviceNumber = 0;
    r.minusFreq = 0;
    r.plusFreq = 0;
    r.stepSize = 1;
    r.searchStep = 1;
    r.minimumCountsToDisplay = 1;
    r.sdrDxPort = DefaultPorts::kSdrDxTuning;
    r.sdrIpAddress = QStringLiteral("127.0.0.1");
    r.sdrPort = DefaultPorts::kReceiver;
}

void PreferencesCodec::read(const QByteArray &data, PreferencesRecord &r)
{
    // A field the file does not hold (a file cut short, or empty) keeps its
    // default: read as 0 the Z-count tolerance would stop every count.
    PreferencesRecord d;
    setDefaults(d);
    Reader in(data);
    in.skip(HeaderInt32s * 4);
    in.text(); // reserved
    in.text(); // reserved

    r.ourLat = in.dbl(d.ourLat);
    r.ourLon = in.dbl(d.ourLon);
    r.maxZCountError = in.int32(d.maxZCountError);
    r.zCountOffset = in.int32(d.zCountOffset);
    r.halfKHzChannels = in.int32(d.halfKHzChannels);
    r.noUpdateCheck = in.boolean(d.noUpdateCheck);
    r.lastUpdateCheckVersion = in.uint32(d.lastUpdateCheckVersion);
    r.allMsgTypes = in.boolean(d.allMsgTypes);
    r.audioFileSettings.tunedFreq = in.dbl(d.audioFileSettings.tunedFreq);
    r.audioFileSettings.bandwidth = in.dbl(d.audioFileSettings.bandwidth);
    // The file keeps the row unsigned: the -1 of "no input selected" comes
    // back as 4294967295, and no row is that large.
    r.audioFileSettings.deviceNumber = in.uint32(d.audioFileSettings.deviceNumber);
    if (r.audioFileSettings.deviceNumber > 0x7fffffff)
        r.audioFileSettings.deviceNumber = -1;
    r.minimumCountsToDisplay = in.uint32(d.minimumCountsToDisplay);
    if (r.minimumCountsToDisplay == 0)
        r.minimumCountsToDisplay = 1;
    r.useSdrDx = in.boolean(d.useSdrDx);
    r.sdrDxPort = in.uint32(d.sdrDxPort);
    if (r.sdrDxPort == 0)
        r.sdrDxPort = DefaultPorts::kSdrDxTuning;
    r.autoSave = in.boolean(d.autoSave);
    r.mapZoom = in.uint32(d.mapZoom);
    r.mapHeight = in.uint32(d.mapHeight); // height comes before width
    r.mapWidth = in.uint32(d.mapWidth);
    r.mapLatCenter = in.dbl(d.mapLatCenter);
    r.mapLonCenter = in.dbl(d.mapLonCenter);
    r.showCountsInMap = in.boolean(d.showCountsInMap);
    r.showAllStationsInMap = in.boolean(d.showAllStationsInMap);
    r.tcpSocketSdrAddress = in.text(d.tcpSocketSdrAddress);
    r.sdrDxUdpPort = in.uint32(d.sdrDxUdpPort);
    r.tcpSocketSdrPort = in.uint32(d.tcpSocketSdrPort);
    r.udpSocketPort = in.uint32(d.udpSocketPort);
    r.minusFreq = in.int32(d.minusFreq);
    r.plusFreq = in.uint32(d.plusFreq);
    r.stepSize = in.uint32(d.stepSize);
    if (r.stepSize == 0)
        r.stepSize = 1;
    r.searchStep = in.uint32(d.searchStep);
    r.iqMonitorDirectory = in.text(d.iqMonitorDirectory);
    r.fileWaitTime = in.uint32(d.fileWaitTime);
    // A wait typed as negative is stored in two's complement; read back as a
    // huge unsigned number it would stop the watched folder for good, so the
    // "below 3" test looks at the value as it was typed.
    if (int32_t(uint32_t(r.fileWaitTime)) < 3)
        r.fileWaitTime = 3;
    r.sdrIpAddress = in.text(d.sdrIpAddress);
    if (r.sdrIpAddress.isEmpty())
        r.sdrIpAddress = QStringLiteral("127.0.0.1");
    r.sdrPort = in.uint32(d.sdrPort);
    if (r.sdrPort == 0)
        r.sdrPort = DefaultPorts::kReceiver;
    r.sdrIfGain = in.uint32(d.sdrIfGain); // IF gain comes before RF gain
    r.sdrRfGain = in.uint32(d.sdrRfGain);
    r.sdrSampleRateIndex = in.uint32(d.sdrSampleRateIndex);

    // Each entry takes at least its length byte, so the bytes left bound
    // the count of a damaged file.
    const quint32 ignoreCount = in.u32();
    r.ignoreStations.clear();
    for (quint32 i = 0; i < ignoreCount && in.remaining() > 0; ++i)
        r.ignoreStations.append(in.text());

    r.iqDirectory = in.text(d.iqDirectory);
    r.decodesDirectory = in.text(d.decodesDirectory);
    in.int32(); // reserved

    const quint32 hideCount = in.u32();
    r.unidsToHide.clear();
    for (quint32 i = 0; i < hideCount && in.remaining() >= 4; ++i)
        r.unidsToHide.append(in.uint32());

    r.sdrWatchdog = in.boolean(d.sdrWatchdog);
    // The trailer is not read.
}

QByteArray PreferencesCodec::write(const PreferencesRecord &r)
{
    QByteArray bytes;
    bytes.reserve(HeaderInt32s * 4 + TrailerInt32s * 4 + 1024);
    Writer out(bytes);
    out.zeros(HeaderInt32s);
    out.text(QString()); // reserved
    out.text(QString()); // reserved

    out.dbl(r.ourLat);
    out.dbl(r.ourLon);
    out.int32(r.maxZCountError);
    out.int32(r.zCountOffset);
    out.int32(r.halfKHzChannels);
    out.boolean(r.noUpdateCheck);
    out.uint32(r.lastUpdateCheckVersion);
    out.boolean(r.allMsgTypes);
    out.dbl(r.audioFileSettings.tunedFreq);
    out.dbl(r.audioFileSettings.bandwidth);
    out.uint32(r.audioFileSettings.deviceNumber);
    out.uint32(r.minimumCountsToDisplay);
    out.boolean(r.useSdrDx);
    out.uint32(r.sdrDxPort);
    out.boolean(r.autoSave);
    out.uint32(r.mapZoom);
    out.uint32(r.mapHeight);
    out.uint32(r.mapWidth);
    out.dbl(r.mapLatCenter);
    out.dbl(r.mapLonCenter);
    out.boolean(r.showCountsInMap);
    out.boolean(r.showAllStationsInMap);
    out.text(r.tcpSocketSdrAddress);
    out.uint32(r.sdrDxUdpPort);
    out.uint32(r.tcpSocketSdrPort);
    out.uint32(r.udpSocketPort);
    out.int32(r.minusFreq);
    out.uint32(r.plusFreq);
    out.uint32(r.stepSize);
    out.uint32(r.searchStep);
    out.text(r.iqMonitorDirectory);
    out.uint32(r.fileWaitTime);
    out.text(r.sdrIpAddress);
    out.uint32(r.sdrPort);
    out.uint32(r.sdrIfGain);
    out.uint32(r.sdrRfGain);
    out.uint32(r.sdrSampleRateIndex);

    out.u32(quint32(r.ignoreStations.size()));
    for (const QString &entry : r.ignoreStations)
        out.text(entry);

    out.text(r.iqDirectory);
    out.text(r.decodesDirectory);
    out.int32(0); // reserved

    out.u32(quint32(r.unidsToHide.size()));
    for (qint64 key : r.unidsToHide)
        out.uint32(key);

    out.boolean(r.sdrWatchdog);
    out.zeros(TrailerInt32s);
    return bytes;
}

QByteArray PreferencesCodec::storedText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= MaxTextBytes)
        return bytes;
    // Cut before the character that would cross the limit: back off over
    // UTF-8 continuation bytes (10xxxxxx) to the start of that character.
    int n = MaxTextBytes;
    while (n > 0 && (quint8(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return bytes;
}
