// IqDecoderHolder: who holds the library's one I/Q decoder.  Every I/Q source
// (the recording queue, the SDR Interface's network receiver or SDRplay
// stream, the Network Interface's relay) feeds the same decoder and sets its
// band, so two of them at once would retune each other and both lose frames.
// A source takes a Hold before it sets the band and keeps it in the run it
// was taken for; the decoder comes back when that Hold goes, however the run
// ends, and nothing else can give it back.  While one Hold exists every other
// acquire is refused, and the refused source says so with the holder's name.
// Recordings that find it held wait in their queue.  Sound input has a
// decoder of its own and is not a source here.
//
// Owned by the Session (one per run); the windows, the live runs and the queue
// reach it through the context.  UI thread only.
#pragma once

#include "model/SingleHolder.h"

#include <QString>

class IqDecoderHolder {
public:
    enum class Source { None, Recordings, SdrNetwork, SdrPlay, Relay };
    // The decoder taken for one run: move-only, gives it back once when reset or destroyed.
    using Hold = SingleHolder<Source>::Hold;

    // A Hold for `source` while the decoder is free; an empty Hold (nothing
    // changes) while anyone holds it, `source` itself included.
    [[nodiscard]] Hold acquire(Source source) { return m_holder.acquire(source); }
    // Whether `hold` is the Hold of this decoder that still holds it.
    bool isHeldBy(const Hold &hold) const { return m_holder.isHeldBy(hold); }

    Source holder() const { return m_holder.holder(); }
    bool isFree() const { return m_holder.isFree(); }

    // The source as a message names it, e.g. "the SDR Interface (SDRplay)";
    // "nobody" for None.
    static QString nameOf(Source source);
    QString holderName() const { return nameOf(holder()); }
    // What a live source refused because of the holder tells the user.
    QString refusal() const;

private:
    SingleHolder<Source> m_holder;
};
