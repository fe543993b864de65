#include "charts/DaylightRuns.h"

#include "charts/SolarPosition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int64_t kSecondsPerDay = 86400;
// Stretches tested at their ends first: an hour keeps the bound near 0.034.
constexpr int64_t kStretchMinutes = 60;

// Appends slots first..last with one state, joining a run that ends just before.
class RunWriter {
public:
    explicit RunWriter(std::vector<DaylightRuns::Run> &runs) : m_runs(runs) {}
    void add(int64_t first, int64_t last, bool daylight)
    {
        if (!daylight || last < first)
            return;
        if (!m_runs.empty() && m_runs.back().last + 1 >= first)
            m_runs.back().last = std::max(m_runs.back().last, last);
        else
            m_runs.push_back({first, last});
    }

private:
    std::vector<DaylightRuns::Run> &m_runs;
};

class Place {
public:
    Place(double first, double lat, double lon) : m_first(first), m_lat(lat), m_lon(lon) {}
    // Sine of the Sun's altitude at the start of slot m.
    double sine(int64_t m) const
    {
        double sunLat = 0.0, sunLon = 0.0;
        Solar::findSun(m_first + 60.0 * double(m), sunLat, sunLon);
        return Solar::sunAltitudeSine(sunLat, sunLon, m_lat, m_lon);
    }

private:
    double m_first, m_lat, m_lon;
};

// The most the sine can move away from an end over `minutes` toward an
// extreme, plus room for rounding.
double reach(int64_t minutes)
{
    const double phase = double(minutes) * DaylightRuns::kPhasePerMinuteDegrees * kPi / 180.0;
    return (phase >= kPi ? 2.0 : 1.0 - std::cos(phase)) + 1e-9;
}

bool isDay(double sine) { return sine >= 0.0; }

// Writes the states of slots a..b-1, where a and b lie in one UTC day and
// their sines are known.
void classify(const Place &place, int64_t a, double sa, int64_t b, double sb, RunWriter &out)
{
    if (b - a <= 1) {
        out.add(a, a, isDay(sa));
        return;
    }
    const double far = reach(b - a);
    const bool clear = std::fabs(sa) >= far && std::fabs(sb) >= far;
    if (clear && isDay(sa) == isDay(sb)) {
        out.add(a, b - 1, isDay(sa));
        return;
    }
    if (clear) {
        // One crossing: the first slot in the state of b.
        int64_t lo = a, hi = b;
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (isDay(place.sine(mid)) == isDay(sa))
                lo = mid;
            else
                hi = mid;
        }
        out.add(a, lo, isDay(sa));
        out.add(hi, b - 1, isDay(sb));
        return;
    }
    const int64_t mid = a + (b - a) / 2;
    const double sm = place.sine(mid);
    classify(place, a, sa, mid, sm, out);
    classify(place, mid, sm, b, sb, out);
}

} // namespace

namespace DaylightRuns {

bool daylightAt(double first, int64_t m, double lat, double lon) { return isDay(Place(first, lat, lon).sine(m)); }

std::vector<Run> daylightRuns(double first, int64_t slotCount, double lat, double lon)
{
    std::vector<Run> runs;
    RunWriter out(runs);
    const Place place(first, lat, lon);
    int64_t dayStart = 0;
    while (dayStart < slotCount) {
        // The last slot that begins on the same UTC day as dayStart.
        const double t = first + 60.0 * double(dayStart);
        const double nextMidnight = (std::floor(t / double(kSecondsPerDay)) + 1.0) * double(kSecondsPerDay);
        const int64_t dayEnd =
            std::min<int64_t>(slotCount - 1, dayStart + int64_t(std::ceil((nextMidnight - t) / 60.0)) - 1);
        int64_t a = dayStart;
        double sa = place.sine(a);
        while (a < dayEnd) {
            const int64_t b = std::min(dayEnd, a + kStretchMinutes);
            const double sb = place.sine(b);
            classify(place, a, sa, b, sb, out);
            a = b;
            sa = sb;
        }
        out.add(dayEnd, dayEnd, isDay(sa));
        dayStart = dayEnd + 1;
    }
    return runs;
}

bool inRuns(const std::vector<Run> &runs, int64_t m)
{
    const int64_t last = lastDaylightAtOrBefore(runs, m);
    return last == m && m >= 0;
}

int64_t lastDaylightAtOrBefore(const std::vector<Run> &runs, int64_t m)
{
    // The first run that starts after m; the one before it holds the answer.
    auto after = std::upper_bound(runs.begin(), runs.end(), m, [](int64_t v, const Run &r) { return v < r.first; });
    if (after == runs.begin())
        return -1;
    return std::min(m, std::prev(after)->last);
}

} // namespace DaylightRuns
