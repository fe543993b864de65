// greatCircle: distance and bearing between a station and the listener on a
// sphere of radius 6371.2 km.  The one rule for distance and bearing in the
// program: the station summary shows and sorts by it, the graph window and the
// station lists call it too.  Pure function, any thread.
#pragma once

// lat1/lon1: the station, lat2/lon2: the listener, degrees (north and east
// positive; values outside +-90 and +-180 are used unchanged).  Returns the
// distance in km and writes into `bearing` the initial course from the
// listener to the station, degrees clockwise from north in (0, 360]: due
// north is 360, and a station at the listener's own position gives 270.
double greatCircle(double lat1, double lon1, double lat2, double lon2, double &bearing);
