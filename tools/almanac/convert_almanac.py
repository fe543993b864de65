#!/usr/bin/env python3
"""Makes Resources/DGPSSTATIONLISTING.TXT, the station listing shipped with the
program, from the public DGNSS station almanac (dgnss_station_almanac.xml).

README: python3 tools/almanac/convert_almanac.py [--almanac FILE] [--output FILE]
        (defaults: dgnss_station_almanac.xml beside this script, and
        Resources/DGPSSTATIONLISTING.TXT); standard library only.

The almanac is public data and lives in the repository beside this script, so
that every clone can make the listing again; ctest (almanac.ListingIsMadeFromTheAlmanac)
checks that the committed listing is exactly what this script makes of it.

One line per almanac station that has a frequency from 283 to 325 kHz and a
bit rate, whatever its status (listeners log stations the almanac lists as
ended; the user can ignore them):

    kHz;Baud;ID;RefID1;RefID2;City;Country;Lat;Lon

ID is the transmitting station ID (0 when the almanac has none), RefID1 the
reference station ID (0 when none), RefID2 a second, different reference ID
that the almanac gives for the same transmitter (same transmitting ID and
station name), else RefID1.  City and Country are the almanac's station name
and country, with ";" and control characters replaced so that they stay one
field, cut to 49 bytes at a UTF-8 character boundary.  Lat and Lon are the
almanac's own digits.  Lines end with CR LF, the last one included; there is
no header line.  Stations are ordered by frequency, ties in almanac order.
Nothing is invented: a station whose position cannot be read is left out and
reported on stderr.
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal, InvalidOperation
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
DEFAULT_ALMANAC = HERE / "dgnss_station_almanac.xml"
DEFAULT_OUTPUT = REPO / "Resources" / "DGPSSTATIONLISTING.TXT"

LOW_KHZ = Decimal("283")
HIGH_KHZ = Decimal("325")
TEXT_BYTES = 49  # the table's 50-byte text fields keep one byte for the NUL

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)"
POINT = re.compile(r"^\s*POINT\s*\(\s*(" + NUMBER + r")\s+(" + NUMBER + r")\s*\)\s*$", re.I)


def number(text):
    """Decimal of a plain number text, None when empty or not a number."""
    if text is None or not text.strip():
        return None
    try:
        value = Decimal(text.strip())
    except InvalidOperation:
        return None
    return value if value.is_finite() else None


def plain(value):
    """Shortest plain decimal text: 314.00 -> 314, 283.50 -> 283.5."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text or "0"


def field_text(text):
    """One listing field: no separators or line ends, at most 49 UTF-8 bytes."""
    text = (text or "").replace(";", ",")
    text = re.sub(r"[\x00-\x1f\x7f]+", " ", text)
    text = re.sub(r"\s+", " ", text).strip()
    raw = text.encode("utf-8")
    if len(raw) <= TEXT_BYTES:
        return text
    return raw[:TEXT_BYTES].decode("utf-8", errors="ignore")


def identifier(text):
    value = number(text)
    return int(value) if value is not None and value == value.to_integral_value() else None


def read_stations(almanac_path):
    root = ET.parse(almanac_path).getroot()
    stations = []
    for order, node in enumerate(root.iter("DGNSSStation")):
        khz = number(node.findtext("signalFrequency"))
        baud = number(node.findtext("bitRate"))
        if khz is None or baud is None or baud <= 0 or not (LOW_KHZ <= khz <= HIGH_KHZ):
            continue
        name = node.findtext("stationName") or ""
        match = POINT.match(node.findtext("WKTpos") or "")
        if not match:
            print(f"left out (no readable position): {name} {plain(khz)} kHz", file=sys.stderr)
            continue
        stations.append({
            "order": order,
            "khz": khz,
            "baud": baud,
            "tx": identifier(node.findtext("transmittingStationID")),
            "ref": identifier(node.findtext("referenceStationID")),
            "name": name,
            "country": node.findtext("country") or "",
            "lon": match.group(1),
            "lat": match.group(2),
        })
    return stations


def second_references(stations):
    """Reference IDs per transmitter (transmitting ID + station name), in almanac order."""
    refs = {}
    for s in stations:
        if s["tx"] is None or s["ref"] is None:
            continue
        key = (s["tx"], s["name"].strip().casefold())
        seen = refs.setdefault(key, [])
        if s["ref"] not in seen:
            seen.append(s["ref"])
    return refs


def listing_lines(stations):
    refs = second_references(stations)
    lines = []
    for s in sorted(stations, key=lambda s: (s["khz"], s["order"])):
        ref1 = s["ref"] if s["ref"] is not None else 0
        ref2 = ref1
        if s["tx"] is not None and s["ref"] is not None:
            others = [r for r in refs[(s["tx"], s["name"].strip().casefold())] if r != s["ref"]]
            if others:
                ref2 = others[0]
        fields = [
            plain(s["khz"]),
            plain(s["baud"]),
            str(s["tx"] if s["tx"] is not None else 0),
            str(ref1),
            str(ref2),
            field_text(s["name"]),
            field_text(s["country"]),
            s["lat"],
            s["lon"],
        ]
        lines.append(";".join(fields))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--almanac", type=Path, default=DEFAULT_ALMANAC)
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    lines = listing_lines(read_stations(args.almanac))
    data = "".join(line + "\r\n" for line in lines).encode("utf-8")
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(data)
    print(f"{args.output}: {len(lines)} stations, {len(data)} bytes")


if __name__ == "__main__":
    main()
