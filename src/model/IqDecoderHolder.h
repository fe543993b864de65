// IqDecoderHolder: who holds the library's one I/Q decoder.  Every I/Q source
// (the recording queue, the SDR Interface's network receiver or SDRplay
// stream, the Network Interface's relay) feeds the same decoder and sets its
// band, so two of them at once would retune each other and both lose frames.
// A source acquires the decoder before it sets the band and releases it once
// its decoding has ended; while one holds it every other acquire is refused,
// and the refused source says so with the holder's name.  Recordings that
// find it held wait in their queue.  Sound input has a decoder of its own and
// is not a source here.
//
// Owned by the Session (one per run); the windows and the queue reach it
// through the context.  UI thread only.
#pragma once

#include <QString>

class IqDecoderHolder {
public:
    enum class Source { None, Recordings, SdrNetwork, SdrPlay, Relay };

    // Takes the decoder for `source`: true when it was free or `source`
    // already holds it, false (nothing changes) while another holds it.
    bool acquire(Source source);
    // Gives the decoder back; only its holder can, anyone else changes nothing.
    void release(Source source);

    Source holder() const { return m_holder; }
    bool isFree() const { return m_holder == Source::None; }

    // The source as a message names it, e.g. "the SDR Interface (SDRplay)";
    // "nobody" for None.
    static QString nameOf(Source source);
    QString holderName() const { return nameOf(m_holder); }
    // What a live source refused because of the holder tells the user.
    QString refusal() const;

private:
    Source m_holder = Source::None;
};
