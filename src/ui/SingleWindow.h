// SingleWindow<W>: the one window of a kind that may be open at a time.
// show() makes it on first use (with the maker it is given), shows it and
// brings it to the front; a second call makes no second window.  The window
// calls forget(this) from its destructor, so existing() never returns a
// window that is going.
//
// Each window class keeps one in its source file.  UI thread only.
#pragma once

template<class W>
class SingleWindow {
public:
    W *existing() const { return m_window; }

    template<class Make>
    W *instance(Make &&make)
    {
        if (!m_window)
            m_window = make();
        return m_window;
    }

    template<class Make>
    W *show(Make &&make)
    {
        W *w = instance(make);
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    }

    void forget(const W *window)
    {
        if (m_window == window)
            m_window = nullptr;
    }

private:
    W *m_window = nullptr;
};
