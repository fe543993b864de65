// StateWalk: every state a pure state machine can reach from its start, found by walking its
// transition function rather than listed by hand, and the checks that hold that walk to what
// it must reach.  The caller gives the start and, for a state, its successors: each event that
// can come there, through the transition function (and whatever follows at once, such as a
// start's failure reported within the same step).  `walkFrom` visits each state once;
// `transitions` counts the successors it was given.
//
// The walk finds only what its successors offer: a kind of event left out, or a value an event
// carries tried one way, loses states and cells with no error.  So each table's test holds its
// walk to two things here, keeping what is its own (its events, its stated cells, its names,
// its figures):
// - `expectOffersEveryCellThatCanCome`: the walk offers every cell of phase x event kind in
//   some state it reaches, but the cells stated as ones no event comes to, as data;
// - `expectSameStates`: the walk reaches exactly the states of a second walk,
//   `walkKeepingOrigins`, written apart from `walkFrom` (breadth first, each state with the
//   state and event that first led to it) so that a fault in one cannot hide in the other; each
//   table gives it a successor rule of its own that tries every event, not its `offeredIn`.
// `TableNames` carries the table's own name functions into these checks' messages;
// `namesText` spaces a list of names, or says "none".
//
// The tables' types: a state with `phase`, an event with `kind`, a table row with `before`
// and `event`, and a `Key` made as `Key{state}` that orders states and holds its state as `s`.
// Header-only templates, any thread; the state tables' tests (SdrRun, RelayRun) use them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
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

// Where the second walk first found a state: the state before it and the event between.
template <class State, class Event>
struct Origin {
    State from;
    Event by;
};

// The second walk.  successors(state, visit): calls visit(next, from, by) for every state an
// event leads to, `from` being the state the event came in (`state`, or one it went to at once).
template <class Key, class State, class Event, class Successors>
std::map<Key, Origin<State, Event>> walkKeepingOrigins(const State &start, Successors successors)
{
    std::map<Key, Origin<State, Event>> found;
    std::deque<State> queue;
    const auto visit = [&](const State &to, const State &from, const Event &by) {
        if (found.emplace(Key{to}, Origin<State, Event>{from, by}).second)
            queue.push_back(to);
    };
    visit(start, start, Event{});
    while (!queue.empty()) {
        const State s = queue.front();
        queue.pop_front();
        successors(s, visit);
    }
    return found;
}

// A cell of a table: a phase (a kind of state) and a kind of event.
template <class Phase, class EventKind>
using Cell = std::pair<Phase, EventKind>;

// A table's names, so that a red check reads as the table does.
template <class State, class Event, class Phase, class EventKind>
struct TableNames {
    std::string (*phase)(Phase);
    std::string (*kind)(EventKind);
    std::string (*state)(const State &);
    std::string (*event)(const Event &);

    std::string cell(const Cell<Phase, EventKind> &c) const { return phase(c.first) + " x " + kind(c.second); }
};

// The names of `items`, as name(item) gives them, one space apart; "none" for no items.
template <class Items, class Name>
std::string namesText(const Items &items, Name name)
{
    std::string out;
    for (const auto &item : items)
        out += (out.empty() ? "" : " ") + name(item);
    return out.empty() ? "none" : out;
}

// The cells of phase x event kind that the table has a row for.
template <class Phase, class EventKind, class Row>
std::set<Cell<Phase, EventKind>> cellsWithRows(const std::vector<Row> &rows)
{
    std::set<Cell<Phase, EventKind>> cells;
    for (const Row &row : rows)
        cells.insert({row.before.phase, row.event.kind});
    return cells;
}

// The walk offers every cell of `phases` x `kinds` in some state it reaches (`walked`, with
// eventsIn(state) the events that come there), but those stated as ones no event comes to:
// `cannotCome`, which have no row, and `guardRows`, which have one all the same to guard a
// handler called by hand; `withRow` are the cells the table has a row for.
template <class Key, class EventsIn, class State, class Event, class Phase, class EventKind, class Phases, class Kinds>
void expectOffersEveryCellThatCanCome(const TableNames<State, Event, Phase, EventKind> &names, const Phases &phases,
                                      const Kinds &kinds, const std::set<Key> &walked, EventsIn eventsIn,
                                      const std::set<Cell<Phase, EventKind>> &withRow,
                                      const std::set<Cell<Phase, EventKind>> &cannotCome,
                                      const std::set<Cell<Phase, EventKind>> &guardRows = {})
{
    std::map<Cell<Phase, EventKind>, State> offered; // each cell the walk offers, with a state where it does
    for (const Key &k : walked)
        for (const Event &e : eventsIn(k.s))
            offered.emplace(Cell<Phase, EventKind>{k.s.phase, e.kind}, k.s);
    for (const Phase phase : phases)
        for (const EventKind kind : kinds) {
            const Cell<Phase, EventKind> cell{phase, kind};
            const bool cannot = cannotCome.count(cell) > 0, guard = guardRows.count(cell) > 0;
            const auto at = offered.find(cell);
            if (!cannot && !guard && at == offered.end())
                ADD_FAILURE() << names.cell(cell) << " can come, yet the walk offers " << names.kind(kind) << " in no "
                              << names.phase(phase) << " state it reaches";
            if ((cannot || guard) && at != offered.end())
                ADD_FAILURE() << names.cell(cell) << " is stated as a cell no event comes to, yet the walk offers "
                              << names.kind(kind) << " in " << names.state(at->second);
            if (cannot && withRow.count(cell))
                ADD_FAILURE() << names.cell(cell) << " is stated as one that cannot come and has no row, yet has a row";
            if (guard && !withRow.count(cell))
                ADD_FAILURE() << names.cell(cell) << " is stated as a guard row, yet the table has no row for it";
        }
}

// The walk's states (`walked`) are those the second walk finds (`every`), state by state, and
// both number `reachableStates`, the table's figure.  A state the walk lacks is counted, and
// the first five whose origin the walk has are told with the event that leads there from it,
// which is the event the walk failed to follow; a state the walk has beyond them is told as
// one that nothing `senders` (what sends this table's events, as the sentence says it) leads to.
template <class Key, class State, class Event, class Phase, class EventKind>
void expectSameStates(const std::set<Key> &walked, const std::map<Key, Origin<State, Event>> &every,
                      std::size_t reachableStates, const TableNames<State, Event, Phase, EventKind> &names,
                      const char *senders)
{
    int lacking = 0, told = 0;
    for (const auto &[k, origin] : every) {
        if (walked.count(k))
            continue;
        ++lacking;
        if (walked.count(Key{origin.from}) && ++told <= 5)
            ADD_FAILURE() << "the walk lacks " << names.state(k.s) << ", which " << names.event(origin.by)
                          << " leads to from " << names.state(origin.from);
    }
    EXPECT_EQ(lacking, 0) << "states that every event reaches and the walk lacks, of " << every.size();
    for (const Key &k : walked)
        EXPECT_TRUE(every.count(k)) << "the walk reaches " << names.state(k.s) << ", which nothing " << senders
                                    << " leads to";
    EXPECT_EQ(walked.size(), reachableStates) << "states the walk reaches";
    EXPECT_EQ(every.size(), reachableStates) << "states that every event reaches";
}

} // namespace testsupport
