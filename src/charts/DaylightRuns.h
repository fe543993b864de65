// DaylightRuns: which minute slots of a span have daylight at one place, as
// runs of consecutive slots, found without testing every minute.  Slot m is
// the minute that begins at first + 60 m (seconds since 1904); it has
// daylight when Solar::isDaylight holds at that instant, exactly the rule of
// one test per slot.
//
// Why it can skip minutes: within one UTC day the solar method keeps the
// Sun's declination fixed and turns the sub-solar point west at a steady
// 15.041 degrees an hour, so the sine of the Sun's altitude at a place is
// A cos(phase) + B with A <= 1 and a phase that moves at most kPhasePerMinute
// a minute.  Over n minutes it therefore changes by at most 1 - cos(n x
// kPhasePerMinute) from an extreme: when both ends of such a stretch lie
// farther than that from zero on the same side, no slot inside can differ
// from them, and when they lie on opposite sides the Sun crosses the horizon
// once inside and a bisection finds the slot.  Only stretches with an end
// near zero are split further.  A day costs some tens of tests, whatever
// the span.  Pure functions, any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace DaylightRuns {

// Slots first..last (both included) have daylight.
struct Run {
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const Run &o) const { return first == o.first && last == o.last; }
};

// The phase of the altitude's sinusoid turns 0.2507 degrees a minute (the
// sidereal rate); a little more keeps the bound safe.
constexpr double kPhasePerMinuteDegrees = 0.251;

// Daylight at (lat, lon), degrees, of slot m: the rule itself, one test.
bool daylightAt(double firstSecondsSince1904, int64_t m, double lat, double lon);

// The daylight runs among slots 0..slotCount-1, ascending, never touching.
std::vector<Run> daylightRuns(double firstSecondsSince1904, int64_t slotCount, double lat, double lon);

// Whether slot m lies in one of `runs` (as daylightRuns gives them).
bool inRuns(const std::vector<Run> &runs, int64_t m);
// The last slot at or before m that lies in a run, or -1.
int64_t lastDaylightAtOrBefore(const std::vector<Run> &runs, int64_t m);

} // namespace DaylightRuns
