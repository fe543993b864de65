#include "model/GreatCircle.h"

#include <cmath>

double greatCircle(double lat1, double lon1, double lat2, double lon2, double &bearing)
{
    constexpr double kDegree = 0.017453292519943295; // radians per degree
    constexpr double kEarthRadiusKm = 6371.2;
    constexpr double kPi = 3.141592653589793;

    const double phi1 = lat1 * kDegree;
    const double phi2 = lat2 * kDegree;
    const double lambda1 = lon1 * kDegree;
    const double lambda2 = lon2 * kDegree;

    // Central angle; rounding can push the cosine just outside [-1, 1].
    const double a = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda1 - lambda2);
    double d;
    if (a >= 1.0)
        d = 0.0;
    else if (a <= -1.0)
        d = kPi;
    else
        d = std::acos(a);

    // Course angle at the listener; a zero distance (or a listener at a pole)
    // has no defined course and gives 90 degrees from the zero cosine.
    const double den = std::cos(phi2) * std::sin(d);
    const double x = den == 0.0 ? 0.0 : (std::sin(phi1) - std::sin(phi2) * std::cos(d)) / den;
    double course;
    if (x >= 1.0)
        course = 0.0;
    else if (x <= -1.0)
        course = kPi;
    else
        course = std::acos(x);
    course = course / kDegree;

    // East of the listener the course is the bearing; west of it (and on the
    // same or the opposite meridian) it is measured the other way round, which
    // is what makes due north 360 rather than 0.
    if (std::sin(lambda2 - lambda1) < 0.0)
        bearing = course;
    else
        bearing = 360.0 - course;

    return kEarthRadiusKm * d;
}
