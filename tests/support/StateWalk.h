// StateWalk: every state a pure state machine can reach from its start, found by walking its
// transition function rather than listed by hand.  The caller gives the start and, for a
// state, its successors: each event that can come there, through the transition function (and
// whatever follows at once, such as a start's failure reported within the same step).  The
// walk visits each state once; `transitions` counts the successors it was given.
//
// The walk finds only what its successors offer: a kind of event left out, or a value an event
// carries tried one way, loses states and cells with no error.  So each caller holds its walk
// to what it must reach: the cells of state kind x event that no event comes to, stated as
// data, and the states found by a second walk written apart from this one.
//
// Plain template, any thread; the state tables' tests (SdrRun, RelayRun) use it.
#pragma once

#include <functional>
#include <set>
#include <vector>

namespace testsupport {

template <class State, class Less = std::less<State>>
struct StateWalk {
    std::set<State, Less> states;
    int transitions = 0;
};

// successors(state, reach): calls reach(next) for every state `state` can go to.
template <class State, class Less = std::less<State>, class Successors>
StateWalk<State, Less> walkFrom(const State &start, Successors successors)
{
    StateWalk<State, Less> walk;
    walk.states.insert(start);
    std::vector<State> todo{start};
    const std::function<void(const State &)> reach = [&](const State &next) {
        ++walk.transitions;
        if (walk.states.insert(next).second)
            todo.push_back(next);
    };
    while (!todo.empty()) {
        const State s = todo.back();
        todo.pop_back();
        successors(s, reach);
    }
    return walk;
}

} // namespace testsupport
