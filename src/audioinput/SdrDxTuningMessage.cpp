/*
 * Splits one datagram's text at "|" and turns each "freq" or "highd" field into a kHz value, in
 * field order; fields with other keys, empty ones included, add nothing.
 */
#include "audioinput/SdrDxTuningMessage.h"

#include "model/TextNumber.h"

#include <QString>

namespace SdrDxTuningMessage {

QList<Value> parse(const QByteArray &payload)
{
    QList<Value> out;
    const QString text = QString::fromLatin1(payload);
    const QStringList fields = text.split(QLatin1Char('|'));
    for (const QString &field : fields) {
        const int colon = field.indexOf(QLatin1Char(':'));
        const QString key = colon < 0 ? field : field.left(colon);
        QString value;
        if (colon >= 0) {
            const int next = field.indexOf(QLatin1Char(':'), colon + 1);
            // Example: "freq:7074000:x" gives the value "7074000", so 7074 kHz; a field without a
            // colon has an empty value.
            value = next < 0 ? field.mid(colon + 1) : field.mid(colon + 1, next - colon - 1);
        }
        const double kHz = TextNumber::leadingDouble(value) / 1000.0;
        if (key.compare(QLatin1String("freq"), Qt::CaseInsensitive) == 0)
            out.append({Value::TunedFrequency, kHz});
        else if (key.compare(QLatin1String("highd"), Qt::CaseInsensitive) == 0)
            out.append({Value::Bandwidth, kHz});
    }
    return out;
}

} // namespace SdrDxTuningMessage
