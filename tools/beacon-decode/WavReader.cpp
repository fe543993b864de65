/*
 * Parses a RIFF/WAVE header by walking its chunks in file order. The fmt chunk fills the sample
 * layout, unknown chunks are skipped, and the first data chunk ends the walk with the file
 * positioned at its first byte; only two-channel 16, 24 or 32-bit data passes.
 */
#include "WavReader.h"

#include <QtEndian>

bool readWavHeader(QFile &file, WavInfo &info, QString &error)
{
    const QByteArray riff = file.read(12);
    // Bytes 4..7 hold the RIFF size, which is not checked.
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        error = QStringLiteral("not a RIFF/WAVE file");
        return false;
    }
    bool haveFmt = false;
    while (!file.atEnd()) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const QByteArray id = head.left(4);
        const uint32_t len = qFromLittleEndian<uint32_t>(head.constData() + 4);
        if (id == "fmt ") {
            const QByteArray f = file.read(len);
            if (f.size() < 16) {
                error = QStringLiteral("short fmt chunk");
                return false;
            }
            const uint16_t tag = qFromLittleEndian<uint16_t>(f.constData());
            info.channels = qFromLittleEndian<uint16_t>(f.constData() + 2);
            info.rate = qFromLittleEndian<uint32_t>(f.constData() + 4);
            info.bits = qFromLittleEndian<uint16_t>(f.constData() + 14);
            uint16_t format = tag;
            // For WAVE_FORMAT_EXTENSIBLE the real format code is the first two bytes of the
            // sub-format GUID at offset 24; code 3 is IEEE float.
            if (tag == 0xFFFE && f.size() >= 26)
                format = qFromLittleEndian<uint16_t>(f.constData() + 24);
            info.isFloat = format == 3;
            haveFmt = true;
            // RIFF chunks are padded to an even length, so an odd one is followed by one pad byte.
            if (len & 1)
                file.read(1);
        } else if (id == "data") {
            info.dataStart = file.pos();
            // A data length past the file end is clipped, so a truncated recording still reads to
            // its last byte.
            info.dataBytes = std::min<int64_t>(len, file.size() - file.pos());
            if (!haveFmt) {
                error = QStringLiteral("data before fmt");
                return false;
            }
            if (info.channels != 2 || (info.bits != 16 && info.bits != 24 && info.bits != 32) || info.rate <= 0) {
                error = QStringLiteral("not 2-channel 16/24/32-bit I/Q");
                return false;
            }
            return true;
        } else {
            file.seek(file.pos() + len + (len & 1));
        }
    }
    error = QStringLiteral("no data chunk");
    return false;
}
