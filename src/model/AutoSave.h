// AutoSave: how every feed asks for the auto-save of the decodes, the same
// way: the I/Q recording feed at the end of each recording (once the library
// has finished its decodes), the live inputs (the SDR Interface's input and
// the relay) every 6 seconds while a run of theirs goes on (the SDR input
// also while its window is open) and whenever one of their runs ends, the
// sound input every 6 seconds while it captures and at each end of a capture
// once it is decoded (Stop, its window's close, the card's own loss), and
// Quit once more after it has ended the live runs and the recording being
// decoded.  The save itself belongs to the decodes
// (DecodesController::tryToAutoSave), which the main window's decode
// commands provide while that window is open; it writes only when auto-save
// is on and a decode file is chosen.  An ask with no provider does nothing.
//
// Owned by the application object, handed to windows and feeds in AppContext.  UI thread.
#pragma once

#include <functional>
#include <utility>

class AutoSave {
public:
    using Saver = std::function<void()>;

    // `provider` (its address is the key) saves through `save` from now on.
    void provide(const void *provider, Saver save)
    {
        m_provider = provider;
        m_save = std::move(save);
    }
    // Ends what `provider` gave; a later provider's saving stays.
    void withdraw(const void *provider)
    {
        if (m_provider != provider)
            return;
        m_provider = nullptr;
        m_save = nullptr;
    }
    bool provided() const { return bool(m_save); }

    // Asks the provider to save the decodes (when auto-save is on and a decode file is chosen).
    void tryToAutoSave() const
    {
        if (m_save)
            m_save();
    }

private:
    const void *m_provider = nullptr;
    Saver m_save;
};
