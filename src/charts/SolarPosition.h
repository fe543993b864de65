// SolarPosition: the Sun's sub-solar point for an instant and the daylight
// test of a place, for the time-line graph's day and night shading.  Times
// are seconds since 1904-01-01 00:00 read as UTC calendar fields (Unix
// seconds + kSecondsFrom1904To1970), with no time-zone step.  The Sun uses the
// low-precision method of epoch 1990 January 0.0 (its ecliptic longitude is
// taken at 0h UT of the day); sidereal time uses the classic formula
// referred to 1900 January 0.5.  Pure functions without state, any thread.
#pragma once

#include "model/Epoch.h"
#include <cstdint>

namespace Solar {

// Julian day number of the calendar date of t (the Julian date at its noon).
double julianDate(double t);
// Julian date (UT) of the instant t.
double julianTime(double t);
// Greenwich mean sidereal time of the Julian date jd, hours in [0, 24).
double gmst(double jd);
// Days from 1990 January 0.0 to 0h UT of t's date (the day of year alone for
// dates in 1990 or earlier).
int64_t daysFrom1990(double t);
// Sub-solar point of t: latitude (the declination, north positive) and
// longitude (east positive) in degrees, longitude within -180..180.
void findSun(double t, double &latitude, double &longitude);
// Sine of the Sun's geometric altitude at (placeLat, placeLon) with the
// sub-solar point at (sunLat, sunLon), all in degrees.
double sunAltitudeSine(double sunLat, double sunLon, double placeLat, double placeLon);
// Daylight when the Sun's centre is on or above the geometric horizon (no
// refraction, no solar radius, no twilight).
inline bool isDaylight(double sunLat, double sunLon, double placeLat, double placeLon)
{
    return sunAltitudeSine(sunLat, sunLon, placeLat, placeLon) >= 0.0;
}

} // namespace Solar
