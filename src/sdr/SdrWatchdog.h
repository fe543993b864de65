#pragma once
// The link watchdog's memory: the spectrum as it was at the previous check. A check compares
// the newest spectrum with it bin by bin, keeps the newest as the next reference and reports
// whether nothing changed (a frozen or absent stream). Owned by SdrController; UI thread.

#include <array>
#include <cstdint>

class SdrWatchdog {
public:
    static constexpr int kBins = 1024;
    using Spectrum = std::array<std::uint32_t, kBins>;

    // True when `latest` equals the spectrum of the previous check (zeros before the first).
    bool check(const Spectrum &latest);

private:
    Spectrum m_previous{};
};
