// Makes the map's boundary-line texts from the US Census cartographic
// boundaries (1:10,000,000) of the npm package us-atlas:
//   Resources/stateline.txt   state borders and coasts
//   Resources/countyline.txt  county borders
//
// Run:  cd tools/boundaries && npm install && node convert.mjs [output folder]
// (the output folder defaults to the repository's Resources/).
//
// Each shared border is written once: the TopoJSON mesh yields every arc a
// single time instead of once per neighbouring polygon.  Text format: lines
// separated by a carriage return (13) only; every polyline is "START", one
// "lon lat" line per point (decimal degrees, east and north positive, one
// blank between), "END"; the text ends with a carriage return.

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

function convert(atlasFile, objectName, outName) {
    const topology = JSON.parse(readFileSync(require.resolve(`us-atlas/${atlasFile}`), 'utf8'));
    const geometry = mesh(topology, topology.objects[objectName]);
    const lines = [];
    let polylines = 0;
    for (const line of geometry.coordinates) {
        const text = polylineText(line);
        if (!text)
            continue;
        lines.push(...text);
        ++polylines;
    }
    const body = lines.join('\r') + '\r';
    const target = join(outDir, outName);
    writeFileSync(target, body, 'latin1');
    console.log(`${target}: ${polylines} polylines, ${body.length} bytes`);
}

convert('states-10m.json', 'states', 'stateline.txt');
convert('counties-10m.json', 'counties', 'countyline.txt');
