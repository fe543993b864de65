#include "model/IqDecoderHolder.h"

bool IqDecoderHolder::acquire(Source source)
{
    if (source == Source::None)
        return false;
    if (m_holder != Source::None && m_holder != source)
        return false;
    m_holder = source;
    return true;
}

void IqDecoderHolder::release(Source source)
{
    if (source != Source::None && m_holder == source)
        m_holder = Source::None;
}

QString IqDecoderHolder::nameOf(Source source)
{
    switch (source) {
    case Source::None: return QStringLiteral("nobody");
    case Source::Recordings: return QStringLiteral("the recording queue");
    case Source::SdrNetwork: return QStringLiteral("the SDR Interface (network receiver)");
    case Source::SdrPlay: return QStringLiteral("the SDR Interface (SDRplay)");
    case Source::Relay: return QStringLiteral("the Network Interface (relay)");
    }
    return QString();
}

QString IqDecoderHolder::refusal() const
{
    return QStringLiteral("The I/Q decoder is busy: ") + holderName()
           + QStringLiteral(" is decoding. It serves one I/Q source at a time; stop that one first.");
}
