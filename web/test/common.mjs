// What the page's tests share: where the site and the native program are,
// the native program's answers, and how near two doubles are.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.DIPSTICK_SITE || path.join(top, 'build-web/web/site');
export const native = process.env.DIPSTICK || path.join(top, 'build/app/dipstick');

export function check() {
  if (!existsSync(path.join(site, 'core.wasm')))
    throw new Error(`no built page in ${site}: build it with emcmake (see doc/page.md), or set DIPSTICK_SITE`);
  if (!existsSync(native))
    throw new Error(`no native program at ${native}: build it first (see the README), or set DIPSTICK`);
}

// The native command line's output for these arguments.
export function run(args) {
  return execFileSync(native, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
}

// Units in the last place between two doubles (0 when equal).
export function ulps(a, b) {
  if (a === b) return 0;
  if (!Number.isFinite(a) || !Number.isFinite(b) || Math.sign(a) !== Math.sign(b)) return Infinity;
  const v = new DataView(new ArrayBuffer(16));
  v.setFloat64(0, Math.abs(a));
  v.setFloat64(8, Math.abs(b));
  const d = v.getBigInt64(0) - v.getBigInt64(8);
  return Number(d < 0n ? -d : d);
}

// A unit in the last place of x.
export function ulpOf(x) {
  const v = new DataView(new ArrayBuffer(8));
  v.setFloat64(0, Math.abs(x));
  const e = (v.getUint16(0) >> 4) & 0x7ff;
  return 2 ** (Math.max(e, 1) - 1075);
}

// How many units in the last place of `full` a and b lie apart.
export const fullUlps = (a, b, full) => Math.abs(a - b) / ulpOf(full);

// The browser's C library (musl, in emscripten) rounds acos, asin and sin
// differently from glibc's in the last bit for a few percent of arguments.
// A fill is built from a handful of such values, and near the bottom of a
// tank the segment formulas subtract nearly equal terms, so a last-bit
// difference shows in the last bits of the full tank's value (1, 100 %,
// the capacity), not of the small result: 10 units in the last place of a
// percentage of 0.75 are 1 of 100. The tests allow 4 units in the last
// place of the full value; measured on these tanks the most was 1.
export const fill_ulps = 4;
// A percentage table of a tank with standard heads bisects to 1e-13 of the
// depth; where a last-bit difference in the fill turns a late step the
// other way, the stick found differs by up to that width. The tests allow
// 1e-12 of the depth, the table's stated precision. The dialogue's own
// search accepts the first midpoint within 1e-5 of the target, which a
// last-bit difference does not change in practice: its sticks must agree
// within fill_ulps too.
export const fine_stick = 1e-12;

// Tanks of every shape the command line offers, as the command line's
// arguments and as the page's request.
export const tanks = [
  { args: ['a', '10'], req: { shape: 'a', dims: ['10'] } },
  { args: ['cylinder', '250', '--length', '600', '--unit', 'cm'], req: { shape: 'cylinder', dims: ['250'], length: '600', unit: 'cm' } },
  { args: ['b', '3', '--unit', 'm'], req: { shape: 'b', dims: ['3'], unit: 'm' } },
  { args: ['c', '12', '8', '--length', '20', '--unit', 'ft'], req: { shape: 'c', dims: ['12', '8'], length: '20', unit: 'ft' } },
  { args: ['d', '4', '10'], req: { shape: 'd', dims: ['4', '10'] } },
  { args: ['e', '10', '4', '--unit', 'in'], req: { shape: 'e', dims: ['10', '4'], unit: 'in' } },
  { args: ['f', '4', '3', '6', '--unit', 'mm'], req: { shape: 'f', dims: ['4', '3', '6'], unit: 'mm' } },
  { args: ['g', '8', '6', '5'], req: { shape: 'g', dims: ['8', '6', '5'] } },
  { args: ['h', '6', '9', '--unit', 'ft'], req: { shape: 'h', dims: ['6', '9'], unit: 'ft' } },
  { args: ['i', '100', '1000', '800', '--unit', 'cm'], req: { shape: 'i', dims: ['100', '1000', '800'], unit: 'cm' } },
  { args: ['i', '100', '840', '800'], req: { shape: 'i', dims: ['100', '840', '800'] } },
  { args: ['horizontal', '108', '156', '--ends', 'asme-fd', '--unit', 'in'], req: { shape: 'horizontal', dims: ['108', '156'], ends: 'asme-fd', unit: 'in' } },
  { args: ['horizontal', '2', '5', '--left', 'ellipsoidal', '--right', 'spherical:0.4', '--unit', 'm'], req: { shape: 'horizontal', dims: ['2', '5'], left: 'ellipsoidal', right: 'spherical:0.4', unit: 'm' } },
  { args: ['vertical', '3', '4', '--bottom', 'conical:0.8', '--top', 'korbbogen', '--unit', 'm'], req: { shape: 'vertical', dims: ['3', '4'], bottom: 'conical:0.8', top: 'korbbogen', unit: 'm' } },
  { args: ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--tilt', '0.01', '--dip-at', '2', '--unit', 'm'], req: { shape: 'horizontal', dims: ['2.5', '8'], ends: 'asme-fd', tilt: '0.01', dip_at: '2', unit: 'm' } },
  { args: ['horizontal', '2', '6', '--ends', 'conical:30deg', '--width', '3', '--offset', '0.1', '--unit', 'ft'], req: { shape: 'horizontal', dims: ['2', '6'], ends: 'conical:30deg', width: '3', offset: '0.1', unit: 'ft' } },
  { args: ['box', '2', '3', '1.5', '--unit', 'cm'], req: { shape: 'box', dims: ['2', '3', '1.5'], unit: 'cm' } },
];

// A csv text's rows of fields, its header apart.
export function csvRows(text) {
  const lines = text.split('\r\n');
  if (lines.pop() !== '') throw new Error('csv does not end in CR LF');
  return { header: lines[0], rows: lines.slice(1).map((l) => l.split(',').map(Number)) };
}

// How far a page's csv lies from the native csv: for each column the most
// units in the last place of its full-tank value (full[name]; the last
// row's where none is given), and the count of lines not the same text.
export function compareCsv(ours, theirs, full = {}) {
  const a = csvRows(ours), b = csvRows(theirs);
  if (a.header !== b.header) throw new Error(`headers ${a.header} and ${b.header}`);
  if (a.rows.length !== b.rows.length) throw new Error(`${a.rows.length} rows, not ${b.rows.length}`);
  const names = b.header.split(','), last = b.rows[b.rows.length - 1];
  const worst = {};
  names.forEach((n, i) => { worst[n] = 0; full[n] = full[n] || last[i]; });
  a.rows.forEach((row, k) => row.forEach((x, i) => {
    worst[names[i]] = Math.max(worst[names[i]], fullUlps(x, b.rows[k][i], full[names[i]]));
  }));
  const oursText = ours.split('\r\n'), theirsText = theirs.split('\r\n');
  const differ = oursText.filter((l, k) => l !== theirsText[k]).length;
  return { worst, differ, rows: a.rows, native: b.rows };
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml' };

// A folder served on this machine: the server and its address. `cached`
// lets the browser keep each file for an hour, as a real host would.
export async function serve(dir, cached = false) {
  const server = createServer((req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream',
        ...(cached ? { 'cache-control': 'max-age=3600' } : {}) });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// Debian's chromium, or the one a setting names.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// Headless chromium in a profile of its own, removed when it closes.
export async function launch() {
  const profile = mkdtempSync(path.join(tmpdir(), 'dipstick-chromium-'));
  // Chromium runs as root only without its sandbox; a user keeps it.
  const root = process.getuid?.() === 0;
  const browser = await puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    userDataDir: profile,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(root ? ['--no-sandbox'] : [])],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}
