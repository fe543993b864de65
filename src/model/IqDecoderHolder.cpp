/*
 * Turns a Source into the name used in messages and builds the busy message from the current
 * holder's name.
 */
#include "model/IqDecoderHolder.h"

QString IqDecoderHolder::nameOf(Source source)
{
    switch (source) {
    case Source::None: return QStringLiteral("nobody");
    case Source::Recordings: return QStringLiteral("the recording queue");
    case Source::SdrNetwork: return QStringLiteral("the SDR Interface (network receiver)");
    case Source::SdrPlay: return QStringLiteral("the SDR Interface (SDRplay)");
    case Source::Relay: return QStringLiteral("the Network Interface (relay)");
    }
    // Reached only for a value outside the listed enumerators, which gives empty text.
    return QString();
}

QString IqDecoderHolder::refusal() const
{
    return QStringLiteral("The I/Q decoder is busy: ") + holderName()
           + QStringLiteral(" is decoding. It serves one I/Q source at a time; stop that one first.");
}
