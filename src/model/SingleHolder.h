// SingleHolder<Source>: a shared thing that one source at a time may hold
// (the I/Q decoder, the signal time), given out as a Hold.  A Hold is
// move-only and has one owner, the run it was taken for; the thing comes
// back once, when that Hold is reset or destroyed, however the run ends.
// Nothing else can give it back: there is no release by name, so an object
// that holds no Hold has nothing to give back, and while one Hold exists
// every other acquire, by any source, is refused (an empty Hold).
//
// A Hold refers to its holder weakly: a run that outlives the holder (at
// the program's end) resets into nothing.  UI thread only, like the holders.
#pragma once

#include <memory>
#include <utility>

template<typename Source>
class SingleHolder {
    struct State {
        Source holder = Source::None;
    };

public:
    class Hold {
    public:
        Hold() = default;
        ~Hold() { reset(); }
        Hold(Hold &&other) noexcept : m_state(std::move(other.m_state)), m_source(other.m_source)
        {
            other.m_source = Source::None;
        }
        Hold &operator=(Hold &&other) noexcept
        {
            if (this != &other) {
                reset();
                m_state = std::move(other.m_state);
                m_source = other.m_source;
                other.m_source = Source::None;
            }
            return *this;
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // Whether this Hold holds anything.
        explicit operator bool() const { return m_source != Source::None; }
        // What it was taken for; None when empty.
        Source source() const { return m_source; }
        // Gives the thing back (nothing when empty); the Hold is empty after.
        void reset()
        {
            if (const std::shared_ptr<State> state = m_state.lock())
                if (state->holder == m_source)
                    state->holder = Source::None;
            m_state.reset();
            m_source = Source::None;
        }

    private:
        friend class SingleHolder;
        Hold(std::weak_ptr<State> state, Source source) : m_state(std::move(state)), m_source(source) {}

        std::weak_ptr<State> m_state;
        Source m_source = Source::None;
    };

    SingleHolder() = default;
    SingleHolder(const SingleHolder &) = delete;
    SingleHolder &operator=(const SingleHolder &) = delete;

    // A Hold for `source` while nobody holds the thing; an empty Hold (and no
    // change) while somebody does, `source` itself included, or for None.
    [[nodiscard]] Hold acquire(Source source)
    {
        if (source == Source::None || m_state->holder != Source::None)
            return Hold();
        m_state->holder = source;
        return Hold(m_state, source);
    }

    Source holder() const { return m_state->holder; }
    bool isFree() const { return m_state->holder == Source::None; }
    // Whether `hold` is the one this holder gave out and that still holds.
    bool isHeldBy(const Hold &hold) const { return bool(hold) && hold.m_state.lock() == m_state; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
