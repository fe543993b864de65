/*
 * Compares each check's spectrum with the previous one, then keeps it.
 */
#include "sdr/SdrWatchdog.h"

bool SdrWatchdog::check(const Spectrum &latest)
{
    const bool unchanged = latest == m_previous;
    m_previous = latest;
    return unchanged;
}
