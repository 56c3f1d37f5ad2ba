// The npm package of the core: packed with npm pack, installed from its
// tarball into an empty folder with no network, and used from node, its
// numbers the native command line's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { launch, run, serve } from './common.mjs';

const pkg = process.env.DIPSTICK_PACKAGE;

// What the tests below ask of the package wherever it runs: the same
// tank given in texts and in numbers, a reading and its fill, and
// refusals; as one script for node and for the browser.
const uses = `
  const texts = core.tank({ shape: 'horizontal', dims: ['2.5', '8'], ends: 'asme-fd', unit: 'm' });
  const numbers = core.tank({ shape: 'horizontal', dims: [2.5, 8], ends: 'asme-fd', unit: 'm' });
  const half = numbers.reading(0.5);
  const refusals = [];
  for (const bad of [{ shape: 'horizontal', dims: [true] }, { shape: 'a', dims: [10], stick: 3, ullage: 2 },
                     { shape: 'a', reference: 3 }, { shape: 'horizontal', dims: [2.5, 8], tilt: NaN },
                     { shape: 'horizontal', dims: [2.5, 8], offset: Infinity }, { shape: 'a', dims: [NaN] }])
    try { core.tank(bad); refusals.push('none'); } catch (e) { refusals.push(e.place + ': ' + e.why); }
  const fractions = [];
  for (const bad of [true, '0x1', null, false, [], '', NaN, 2])
    try { numbers.reading(bad); fractions.push('none'); } catch (e) { fractions.push(e.name); }
  // A request of over a million characters (a chart of 100,001 rows)
  // goes through the core's heap: it is read, and the core is whole after.
  const rows = ['stick,volume'];
  for (let k = 0; k <= 100000; ++k) rows.push((k / 1000) + ',' + (k * 3));
  const big = core.tank({ shape: 'chart', chart: rows.join(String.fromCharCode(10)) });
  const bigDepth = big.depth;
  big.close();
  let closed = '';
  numbers.close();
  try { numbers.fill(1); } catch (e) { closed = e.message; }
  // The books: the factor table 54B prints for 925.0 kg/m3 at 40 C, a
  // net volume, and a farm-fuel guide's ledger day (book 2048 L, +6 L).
  const product = { temperature: '40C', density: 925 };
  const farm = core.tank({ shape: 'chart', unit: 'cm',
    chart: ['stick,litres', '0,0', '83,1710', '85,1800', '97,2054', '150,3000'].join(String.fromCharCode(10)) });
  const day = farm.ledger(['date,stick,delivered,sold', '2026-03-01,85,0,0', '2026-03-02,83,0,38', '2026-03-03,97,500,162']
    .join(String.fromCharCode(10))).rows[2];
  const books = { ctl: core.correction(product).ctl, net: core.netVolume(1000, product), book: day.book,
    overShort: day.over_short, delivered: farm.delivery({ before: 83, after: 97, ticket: 340 }).difference,
    unfit: (() => { try { farm.fit('date,stick,delivered,sold', { free: 'offset' }); return 'fitted'; } catch (e) { return e.why; } })() };
  const result = { texts: texts.fill(1.2), numbers: core.tank({ shape: 'horizontal', dims: [2.5, 8], ends: 'asme-fd', unit: 'm' }).fill(1.2),
    half, atHalf: texts.fill(half).percent, refusals, fractions, closed, bigDepth, books };`;

test('the packed core installs offline and computes as the command line', () => {
  const work = mkdtempSync(path.join(tmpdir(), 'dipstick-npm-'));
  try {
    const tarball = execFileSync('npm', ['pack', '--silent', '--pack-destination', work, pkg], { encoding: 'utf8' }).trim().split('\n').pop();
    const app = path.join(work, 'app');
    execFileSync('mkdir', ['-p', app]);
    writeFileSync(path.join(app, 'package.json'), '{"name":"app","private":true}');
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', path.join(work, tarball)], { cwd: app, stdio: 'ignore' });
    writeFileSync(path.join(app, 'use.js'), `
      const { load } = require('dipstick-core');
      const listeners = () => ['uncaughtException', 'unhandledRejection', 'exit'].map((e) => process.listenerCount(e));
      const before = listeners();
      load().then((core) => {
        let ledgerRefused = {};
        try {
          core.tank({ shape: 'a', dims: ['300'], length: '600', unit: 'cm' })
            .ledger('date,stick,delivered,sold\\n2026-03-01,100,0,0\\n2026-03-02,90,abc,5\\n');
        } catch (e) {
          ledgerRefused = { name: e.name, place: e.place, line: e.line, column: e.column, message: e.message };
        }
        const tank = core.tank({ shape: 'horizontal', dims: ['2.5', '8'], ends: 'asme-fd', tilt: '0.01', dip_at: '2', unit: 'm' });
        let refused = '';
        try { core.tank({ shape: 'a', dims: ['0'] }); } catch (e) { refused = e.message; }
        const again = core.tank({ tank: tank.toml('diesel') });
        console.log(JSON.stringify({ fill: tank.fill(1.2), depth: tank.depth, table: tank.table({ increment: 25 }).csv,
          refused, again: again.fill(1.2), before, after: listeners(), ledgerRefused }));
      });`);
    const got = JSON.parse(execFileSync('node', ['use.js'], { cwd: app, encoding: 'utf8' }));
    const args = ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--tilt', '0.01', '--dip-at', '2', '--unit', 'm'];
    const native = JSON.parse(run(['fill', ...args, '--stick', '1.2', '--format', 'json']));
    assert.ok(Math.abs(got.fill.percent - native.percent) <= 4e-14, `${got.fill.percent} / ${native.percent}`);
    assert.equal(got.depth, native.depth);
    assert.deepEqual(got.again, got.fill);
    assert.equal(got.table.split('\r\n').length, run(['table', ...args, '--increment', '25', '--format', 'csv']).split('\r\n').length);
    assert.match(got.refused, /Tank diameter: must lie between 0.000001 and 1000000000, not 0/);
    // The host's process left alone: no listeners of the package's own.
    assert.deepEqual(got.after, got.before);
    // A ledger's refusal with its line and column, as the call gives them.
    assert.equal(got.ledgerRefused.name, 'DipstickError', JSON.stringify(got.ledgerRefused));
    assert.equal(got.ledgerRefused.line, 3, JSON.stringify(got.ledgerRefused));
    assert.equal(got.ledgerRefused.column, 'delivered', JSON.stringify(got.ledgerRefused));
    assert.match(got.ledgerRefused.message, /^ledger: 3: delivered: /);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('the package from import in node and in a browser: numbers read as typed, readings held', async () => {
  const script = `import { load } from 'dipstick-core';\nconst core = await load();\n${uses}\nconsole.log(JSON.stringify(result));`;
  const work = mkdtempSync(path.join(tmpdir(), 'dipstick-npm-'));
  let server, browser;
  try {
    const app = path.join(work, 'node_modules', 'dipstick-core');
    execFileSync('mkdir', ['-p', app]);
    execFileSync('cp', ['-r', `${pkg}/.`, app]);
    writeFileSync(path.join(work, 'use.mjs'), script);
    const inNode = JSON.parse(execFileSync('node', ['use.mjs'], { cwd: work, encoding: 'utf8' }));
    const native = JSON.parse(run(['fill', 'horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm', '--stick', '1.2',
      '--format', 'json']));
    assert.deepEqual(inNode.numbers, inNode.texts);
    assert.ok(Math.abs(inNode.texts.percent - native.percent) <= 4e-14, `${inNode.texts.percent} / ${native.percent}`);
    assert.ok(Math.abs(inNode.atHalf - 50) < 1e-9, inNode.atHalf);
    assert.match(inNode.refusals[0], /^dims: /);
    assert.match(inNode.refusals[1], /^ullage: give one of the ullage and the reading, not both/);
    assert.match(inNode.refusals[2], /^reference: not an option/);
    // What json would have turned into null (taken as absent) refused at its key.
    assert.equal(inNode.refusals[3], "tilt: 'NaN' is not a number");
    assert.equal(inNode.refusals[4], "offset: 'Infinity' is not a number");
    assert.equal(inNode.refusals[5], "dims: 'NaN' is not a number");
    // A fraction that is no number refused, as fill() refuses it.
    assert.deepEqual(inNode.fractions, Array(8).fill('DipstickError'));
    assert.match(inNode.closed, /closed/);
    assert.equal(inNode.bigDepth, 100);
    assert.equal(inNode.books.ctl, 0.98129);
    assert.equal(inNode.books.net, 1000 * 0.98129);
    assert.ok(Math.abs(inNode.books.book - 2048) < 1e-9 && Math.abs(inNode.books.overShort - 6) < 1e-9, JSON.stringify(inNode.books));
    assert.ok(Math.abs(inNode.books.delivered - 4) < 1e-9, inNode.books.delivered);
    assert.match(inNode.books.unfit, /opening day and at least one more/);
    // The same in headless chromium, the package served as it is
    // installed, with no node in sight.
    writeFileSync(path.join(work, 'index.html'),
      `<script type="importmap">{"imports":{"dipstick-core":"./node_modules/dipstick-core/index.mjs"}}</script>
       <script type="module">${script.replace('console.log(JSON.stringify(result));', 'window.result = result;')}</script>`);
    ({ server } = await serve(work));
    const base = `http://127.0.0.1:${server.address().port}/`;
    browser = await launch();
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(base);
    await page.waitForFunction(() => window.result || null, { timeout: 20000 }).catch(() => {});
    assert.deepEqual(errors, []);
    assert.deepEqual(await page.evaluate(() => window.result), inNode);
  } finally {
    await browser?.close();
    server?.close();
    rmSync(work, { recursive: true, force: true });
  }
});
