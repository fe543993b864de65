// AutoSave: the run's auto-save of the decodes, as windows ask for it (the
// SDR window at the end of every I/Q recording).  What keeps the decodes and
// the chosen decode file (the main window's decode commands, while that
// window is open) provides the saving; an ask with no provider does nothing.
// The provider checks the auto-save setting and target itself.
//
// Owned by the application object, handed to windows in AppContext.  UI thread.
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

    // Saves the decodes when auto-save is on and a decode file is chosen.
    void tryToAutoSave() const
    {
        if (m_save)
            m_save();
    }

private:
    const void *m_provider = nullptr;
    Saver m_save;
};
