// EventsInOrder<Event>: hands events to one handler one at a time, in the
// order they came.  An event raised while another is handled (an effect of
// the first that calls back: a socket that fails at once, a start that
// reports failure) waits until that one is done, so a state machine never
// sees an event in the middle of its own transition.  When a handler throws
// (a library without a function), the events that wait are still handled, so
// the state settles, and the first error goes on to the caller afterwards.
//
// A member of the state machine's owner (the SDR input, the relay).  Header-
// only; one thread (the UI thread).
#pragma once

#include <deque>
#include <exception>
#include <utility>

template<class Event>
class EventsInOrder {
public:
    // Handles `event` now, or after the one under way; `handle(const Event &)`.
    template<class Handle>
    void run(const Event &event, Handle &&handle)
    {
        m_waiting.push_back(event);
        if (m_running)
            return;
        m_running = true;
        std::exception_ptr error;
        while (!m_waiting.empty()) {
            const Event next = std::move(m_waiting.front());
            m_waiting.pop_front();
            try {
                handle(next);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        m_running = false;
        if (error)
            std::rethrow_exception(error);
    }

private:
    std::deque<Event> m_waiting;
    bool m_running = false;
};
