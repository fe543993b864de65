#include "charts/SolarPosition.h"

#include <QDate>

#include <cmath>

namespace {

constexpr int64_t kJulianDay1904 = 2416481; // Julian day number of 1904-01-01
constexpr double kTropicalYear = 365.242191;
constexpr double kLongitudeAtEpoch = 279.403303;
constexpr double kLongitudeOfPerigee = 282.768422;
constexpr double kCentreCoefficient = 1.9151686977118325; // (360 / pi) x eccentricity 0.016713
constexpr double kObliquity = 23.441884;
// The solar position's own rounded pi, kept so its results stay those of the method.
constexpr double kSunPi = 3.1415927;
constexpr double kPi = 3.141592653589793;

struct Civil {
    int64_t year;
    int month;     // 1..12
    int day;       // 1..31
    int dayOfYear; // 1 for 1 January
    int64_t secondOfDay;
};

// Calendar fields of t, read as UTC (a time that is not a number reads as 1904-01-01).
Civil civil(double t)
{
    const double whole = std::isfinite(t) ? std::floor(t) : 0.0;
    const int64_t secs = int64_t(whole);
    int64_t days = secs / 86400;
    int64_t sec = secs % 86400;
    if (sec < 0) {
        sec += 86400;
        --days;
    }
    const QDate date = QDate::fromJulianDay(kJulianDay1904 + days);
    Civil c;
    c.year = date.year();
    c.month = date.month();
    c.day = date.day();
    c.dayOfYear = date.dayOfYear();
    c.secondOfDay = sec;
    return c;
}

double julianDayNumber(const Civil &c)
{
    double y = double(c.year);
    double m = c.month;
    if (m > 2) {
        m -= 3;
    } else {
        m += 9;
        y -= 1;
    }
    const double century = std::trunc(y / 100.0);
    const double ya = y - 100.0 * century;
    return std::trunc(146097.0 * century / 4.0) + std::trunc(1461.0 * ya / 4.0) + std::trunc((153.0 * m + 2.0) / 5.0)
           + c.day + 1721119.0;
}

int64_t dayCount(const Civil &c)
{
    if (c.year <= 1990)
        return c.dayOfYear;
    // Years 1990..Y-1, one day more for each divisible by 4 (1992 is the first).
    const int64_t years = c.year - 1990;
    const int64_t leaps = (c.year - 1) / 4 - 1989 / 4;
    return c.dayOfYear + 365 * years + leaps;
}

double toRadians(double degrees) { return degrees * kSunPi / 180.0; }
double toDegrees(double radians) { return radians * 180.0 / kSunPi; }

} // namespace

namespace Solar {

double julianDate(double t) { return julianDayNumber(civil(t)); }

double julianTime(double t)
{
    const Civil c = civil(t);
    return julianDayNumber(c) - 0.5 + double(c.secondOfDay) / 86400.0;
}

double gmst(double jd)
{
    const double j0 = std::floor(jd + 0.5) - 0.5;
    const double T = (j0 - 2415020.0) / 36525.0;
    const double g =
        6.6460656 + 2400.051262 * T + 2.581e-5 * T * T + ((jd + 0.5) - std::floor(jd + 0.5)) * 24.0 * 1.002737908;
    return g - 24.0 * std::floor(g / 24.0);
}

int64_t daysFrom1990(double t) { return dayCount(civil(t)); }

void findSun(double t, double &latitude, double &longitude)
{
    const Civil c = civil(t);
    double N = 360.0 * double(dayCount(c)) / kTropicalYear;
    // Whole turns first when t is far from the epoch, so the loops stay short.
    if (N > 3600.0)
        N = 360.0 + std::fmod(N - 360.0, 360.0);
    while (N > 360.0)
        N -= 360.0;
    while (N < 0.0)
        N += 360.0;

    double M = N + kLongitudeAtEpoch - kLongitudeOfPerigee;
    if (M < 0.0)
        M += 360.0;
    const double Ec = kCentreCoefficient * std::sin(toRadians(M));
    double L = N + Ec + kLongitudeAtEpoch;
    if (L > 360.0)
        L -= 360.0;

    // Ecliptic latitude 0: the terms in sin b and tan b vanish.
    const double e = toRadians(kObliquity);
    const double l = toRadians(L);
    const double declination = toDegrees(std::asin(std::sin(e) * std::sin(l)));
    const double rightAscension = toDegrees(std::atan2(std::sin(l) * std::cos(e), std::cos(l)));

    const double G = gmst(julianDayNumber(c) - 0.5 + double(c.secondOfDay) / 86400.0);
    double lon = rightAscension - 15.0 * G + 360.0;
    while (lon > 180.0)
        lon -= 360.0;
    while (lon < -180.0)
        lon += 360.0;
    latitude = declination;
    longitude = lon;
}

double sunAltitudeSine(double sunLat, double sunLon, double placeLat, double placeLon)
{
    const double p = placeLat * kPi / 180.0;
    const double q = placeLon * kPi / 180.0;
    const double s = sunLat * kPi / 180.0;
    const double r = sunLon * kPi / 180.0;
    return std::cos(p) * std::cos(s) * std::cos(r - q) + std::sin(p) * std::sin(s);
}

} // namespace Solar
