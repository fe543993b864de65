// Makes the map's boundary-line texts:
//   Resources/stateline.txt   US state borders and coasts (US Census cartographic
//                             boundaries, 1:10,000,000, npm package us-atlas), then
//                             every other country's borders and coastlines
//                             (Natural Earth 1:50,000,000, npm package world-atlas)
//   Resources/countyline.txt  US county borders (us-atlas)
//
// The world's lines leave out every arc that touches the United States or the
// territories us-atlas draws (Puerto Rico, the Virgin Islands, Guam, the
// Northern Marianas, American Samoa): those coasts and borders come from the
// finer US data already, and drawing both would show two lines a few pixels
// apart.  Natural Earth's 1:50M scale keeps the text small enough to parse
// at every opening of the map while coasts stay recognisable at any zoom a
// listener uses.
//
// Run:  cd tools/boundaries && npm install && node convert.mjs [output folder]
// (the output folder defaults to the repository's Resources/).
//
// Each shared border is written once: the TopoJSON mesh yields every arc a
// single time instead of once per neighbouring polygon.  Text format: lines
// separated by a carriage return (13) only; every polyline is "START", one
// "lon lat" line per point (decimal degrees, east and north positive, one
// blank between), "END"; the text ends with a carriage return.
//
// Lines that cross the date line (Chukotka, Wrangel Island, Fiji,
// Antarctica) step from +180 to -180 in the source.  They are cut there into
// one polyline ending on one edge of the map and another starting on the
// other edge, so that no segment of the text spans more than half the world
// and a map drawing the points as given never draws a line across itself.

import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mesh } from 'topojson-client';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const outDir = process.argv[2] ?? join(here, '..', '..', 'Resources');

// 4 decimals: about 11 m, far finer than the 1:10M source.
const DECIMALS = 4;

function formatNumber(v) {
    let s = v.toFixed(DECIMALS);
    if (s.includes('.'))
        s = s.replace(/0+$/, '').replace(/\.$/, '');
    if (s === '-0')
        s = '0';
    return s;
}

// Cuts a list of [lon, lat] points wherever a step between two neighbours
// spans more than 180 degrees of longitude, i.e. where the line goes over the
// date line the short way.  The crossing's latitude is interpolated along the
// short way; the piece before ends there on its side's edge (+180 or -180)
// and the piece after starts there on the other edge.
function cutAtDateLine(line) {
    const pieces = [];
    let current = [];
    for (const point of line) {
        const previous = current.length > 0 ? current[current.length - 1] : null;
        if (previous && Math.abs(point[0] - previous[0]) > 180) {
            const [lon0, lat0] = previous;
            const eastward = point[0] < lon0; // e.g. +179.9 -> -179.9
            const edge = eastward ? 180 : -180;
            const lon1 = point[0] + (eastward ? 360 : -360); // the short way
            const t = lon1 === lon0 ? 0 : (edge - lon0) / (lon1 - lon0);
            const lat = lat0 + t * (point[1] - lat0);
            current.push([edge, lat]);
            pieces.push(current);
            current = [[-edge, lat]];
        }
        current.push(point);
    }
    pieces.push(current);
    return pieces;
}

function polylineText(line) {
    const points = [];
    let previous = null;
    for (const [lon, lat] of line) {
        const p = `${formatNumber(lon)} ${formatNumber(lat)}`;
        if (p !== previous)
            points.push(p);
        previous = p;
    }
    if (points.length < 2)
        return null;
    return ['START', ...points, 'END'];
}

// ISO 3166 numeric codes of the lands that us-atlas already draws.
const US_DRAWN = new Set(['840', '630', '850', '316', '580', '016']);

function loadTopology(packageFile) {
    return JSON.parse(readFileSync(require.resolve(packageFile), 'utf8'));
}

// The polylines of one TopoJSON object as text lines; `filter` picks arcs
// by the geometries on either side (the same one twice for a coast).
function meshText(topology, objectName, filter) {
    const geometry = mesh(topology, topology.objects[objectName], filter);
    const lines = [];
    let polylines = 0;
    for (const line of geometry.coordinates.flatMap(cutAtDateLine)) {
        const text = polylineText(line);
        if (!text)
            continue;
        lines.push(...text);
        ++polylines;
    }
    return { lines, polylines };
}

function write(outName, parts) {
    const lines = parts.flatMap((p) => p.lines);
    const polylines = parts.reduce((n, p) => n + p.polylines, 0);
    const body = lines.join('\r') + '\r';
    const target = join(outDir, outName);
    writeFileSync(target, body, 'latin1');
    console.log(`${target}: ${polylines} polylines, ${body.length} bytes`);
}

const states = meshText(loadTopology('us-atlas/states-10m.json'), 'states');
const world = meshText(loadTopology('world-atlas/countries-50m.json'), 'countries',
                       (a, b) => !US_DRAWN.has(a.id) && !US_DRAWN.has(b.id));
write('stateline.txt', [states, world]);
write('countyline.txt', [meshText(loadTopology('us-atlas/counties-10m.json'), 'counties')]);
