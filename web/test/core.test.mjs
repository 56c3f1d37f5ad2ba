// The WebAssembly core under node: its fills and tables, for a tank of
// every shape, against the native command line's json, csv and text.
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { before, test } from 'node:test';

import { check, compareCsv, fill_ulps, fine_stick, fullUlps, run, site, tanks } from './common.mjs';

let ask, exact, catalogue, call, books;

// The command line's first text line for a tank with heads: the tank as
// it was understood, which the page shows in its own way.
const understood = (line) => line.startsWith('Tank: a shell ');

before(async () => {
  check();
  const createCore = createRequire(import.meta.url)(path.join(site, 'core.js'));
  // Under node the loader cannot fetch the .wasm by its path: hand it over.
  const core = await createCore({ wasmBinary: readFileSync(path.join(site, 'core.wasm')) });
  ask = (r) => JSON.parse(core.UTF8ToString(core.ccall('dipstick_answer', 'number', ['string'], [JSON.stringify(r)])));
  books = (r) => JSON.parse(core.UTF8ToString(core.ccall('dipstick_books', 'number', ['string'], [JSON.stringify(r)])));
  call = (r) => JSON.parse(core.UTF8ToString(core.ccall('dipstick_call', 'number', ['string'], [JSON.stringify(r)])));
  exact = (v) => core.UTF8ToString(core.ccall('dipstick_exact', 'number', ['number'], [v]));
  catalogue = JSON.parse(core.UTF8ToString(core.ccall('dipstick_catalogue', 'number', [], [])));
});

// The npm package's types name what a tank's description may hold: the
// table's options that describe a tank or are asked of one, by their
// keys, and the heads' places.
test('the package\'s TankDescription is the table of options', () => {
  const dts = readFileSync(new URL('../package/index.d.ts', import.meta.url), 'utf8');
  const body = dts.match(/interface TankDescription \{([\s\S]*?)\n\}/)[1];
  const typed = [...body.matchAll(/^\s*(\w+)\?:/gm)].map((m) => m[1]).sort();
  const described = catalogue.options.filter((o) => o.described || o.key === 'tank').map((o) => o.key);
  assert.deepEqual(typed, [...described, ...catalogue.places].sort());
  const by = dts.match(/table\(by\?: \{([^}]*)\}/)[1];
  const tables = catalogue.options.filter((o) => o.excludes.includes('increment') || o.key === 'increment').map((o) => o.key);
  assert.deepEqual([...by.matchAll(/(\w+)\?:/g)].map((m) => m[1]).sort(), tables.sort());
});

// Every pair of options the table says cannot stand together is refused
// at the same option by the page's requests, the one call and the
// command line.
test('what the table of options excludes is refused alike everywhere', () => {
  const flags = Object.fromEntries(catalogue.options.map((o) => [o.key, o.flag]));
  let pairs = 0;
  for (const o of catalogue.options)
    for (const x of o.excludes) {
      const req = { shape: 'horizontal', [o.key]: '1', [x]: '2', ...(o.key === 'stick' || x === 'stick' ? {} : { stick: '1' }) };
      // A command that offers both: a fill, a table, or the books' leak
      // with a ledger of its own.
      const table = ['increment', 'step', 'volume_step'].includes(o.key);
      const books = o.key.startsWith('meter_') || o.key === 'by' || o.key === 'recalibrated';
      if (table || books) delete req.stick;
      const page = ask(req).error;
      assert.ok(page, JSON.stringify(req));
      assert.equal(page.place, o.key, JSON.stringify(page));
      const command = table ? 'table' : books ? 'leak' : 'fill';
      const ledger = 'date,stick,delivered,sold\n2026-03-01,1,0,0\n2026-03-02,0.9,0,5\n';
      const e = call({ command, ...req, ...(books ? { ledger } : {}) }).error;
      assert.equal(e.place, o.key, JSON.stringify(e));
      assert.equal(e.with, x);
      let said = '';
      const file = path.join(tmpdir(), `dipstick-ledger-${process.pid}.csv`);
      writeFileSync(file, ledger);
      try {
        run([command, ...(books ? [file] : []), 'horizontal', ...Object.entries(req).filter(([k]) => k !== 'shape')
          .flatMap(([k, v]) => [flags[k], v])]);
      } catch (err) {
        said = String(err.stderr);
      }
      rmSync(file, { force: true });
      assert.ok(said.startsWith(`dipstick: ${flags[o.key]}: ${e.why}`), `${said} / ${e.why}`);
      ++pairs;
    }
  assert.ok(pairs > 5);
});

test('numbers are spelled as the native program spells them, edge cases included', () => {
  const cases = JSON.parse(readFileSync(new URL('../../tests/exact_cases.json', import.meta.url))).cases;
  for (const c of cases) assert.equal(exact(Number(c.value)), c.exact, c.value);
  // And as the native csv spells the same doubles of a whole chart.
  const a = ask({ shape: 'b', dims: ['3'], unit: 'in', step: '0.0123' });
  assert.equal(a.table.csv, run(['table', 'b', '3', '--unit', 'in', '--step', '0.0123', '--format', 'csv']));
});

test('a tank is described by its dimensions as typed', () => {
  const a = ask({ shape: 'c', dims: ['12', '8'] });
  assert.deepEqual(a.tank.dims.map((d) => d.value), [12, 8]);
  assert.equal(a.tank.depth, 8);
});

const fine = (t) => ['horizontal', 'vertical', 'box'].includes(t.req.shape);

test('fills agree with the native json, and their texts with its text', () => {
  let worst = 0;
  for (const t of tanks) {
    const { depth: whole, offset } = ask(t.req).tank;
    const depth = whole - offset;   // the highest reading
    const full = ask({ ...t.req, stick: String(depth) }).fill;
    full.percent = 100;
    for (const share of [0, 0.02, 0.1, 1 / 3, 0.5, 0.77, 0.99, 1]) {
      const stick = String(depth * share);
      const a = ask({ ...t.req, stick });
      assert.ok(a.ok, `${t.args.join(' ')}: ${a.why}`);
      const j = JSON.parse(run(['fill', ...t.args, '--stick', stick, '--format', 'json']));
      for (const k of ['stick', 'percent', 'volume', 'litres', 'us_gallons']) {
        assert.equal(k in a.fill, k in j, `${k} of ${t.args.join(' ')}`);
        if (!(k in j)) continue;
        const u = fullUlps(a.fill[k], j[k], full[k]);
        worst = Math.max(worst, u);
        assert.ok(u <= fill_ulps, `${k} of ${t.args.join(' ')} at ${stick}: ${a.fill[k]} vs ${j[k]}`);
      }
      const text = run(['fill', ...t.args, '--stick', stick]);
      assert.ok(text.includes(`Tank has ${a.fill.texts.percent}% of`), `${text} / ${a.fill.texts.percent}`);
      if (a.fill.texts.volume) assert.ok(text.includes(`Volume of liquid = ${a.fill.texts.volume}`), text);
      if (a.fill.texts.litres) assert.ok(text.includes(`, ${a.fill.texts.litres} litres`), text);
    }
  }
  console.log(`# fills: at most ${worst} units in the last place of the full tank's value`);
});

test('a reading as ullage is the stick at the depth less it', () => {
  for (const t of tanks) {
    const a = ask({ ...t.req, ullage: '0.25' });
    assert.ok(a.ok, a.why);
    const j = JSON.parse(run(['fill', ...t.args, '--ullage', '0.25', '--format', 'json']));
    assert.equal(a.fill.stick, j.stick);
    assert.ok(fullUlps(a.fill.percent, j.percent, 100) <= fill_ulps);
  }
});

test('tables by percentage agree with the native csv and text', () => {
  let differing = 0;
  for (const t of tanks)
    for (const increment of ['10', '2.5', '0.7']) {
      const a = ask({ ...t.req, increment });
      assert.ok(a.ok, a.why);
      const c = compareCsv(a.table.csv, run(['table', ...t.args, '--increment', increment, '--format', 'csv']), { percent: 100 });
      const depth = a.tank.depth;
      assert.equal(c.worst.percent, 0, 'the running percentage is a repeated sum: the same everywhere');
      c.rows.forEach((row, k) => {
        if (fine(t)) assert.ok(Math.abs(row[1] - c.native[k][1]) <= depth * fine_stick, `${t.args.join(' ')} row ${k}`);
        else assert.equal(row[1], c.native[k][1], `${t.args.join(' ')} row ${k}`);
      });
      differing += c.differ;
      const text = run(['table', ...t.args, '--increment', increment]).split('\n').filter((l) => l && !understood(l));
      assert.deepEqual(a.table.texts.map(([p, s], k) => `Tank volume = ${p}%, stick wetted length = ${s}` +
        (a.table.asked[k] ? `, not reached (${a.table.asked[k]}% asked)` : '')), text);
    }
  console.log(`# percentage rows whose csv text differs from the native: ${differing}`);
});

test('dip charts agree with the native csv and text', () => {
  let differing = 0;
  for (const t of tanks) {
    const { depth: whole, offset } = ask(t.req).tank;
    const depth = whole - offset;
    const step = String(Number((depth / 37).toPrecision(2)));
    const a = ask({ ...t.req, step });
    assert.ok(a.ok, a.why);
    const c = compareCsv(a.table.csv, run(['table', ...t.args, '--step', step, '--format', 'csv']));
    assert.equal(c.worst.stick, 0, 'the sticks are the decimal multiples of the step: the same everywhere');
    for (const [k, u] of Object.entries(c.worst)) assert.ok(u <= fill_ulps, `${t.args.join(' ')}: ${k} by ${u} ulps`);
    differing += c.differ;
    const text = run(['table', ...t.args, '--step', step]).split('\n').filter((l) => l && !understood(l));
    text.forEach((line, k) => {
      const [s, p, ...v] = a.table.texts[k];
      assert.ok(line.startsWith(`Stick wetted length = ${s}, tank volume = ${p}%`), `${line} / ${s} ${p}`);
      if (v.length) assert.ok(line.includes(`, liquid volume = ${v[0]}`), line);
    });
  }
  console.log(`# chart rows whose csv text differs from the native: ${differing}`);
});

test('what the command line refuses, the core refuses for the same reason', () => {
  const cases = [
    [{ shape: 'a', dims: ['0'] }, ['a', '0'], 'dims'],
    [{ shape: 'd', dims: ['5', '4'] }, ['d', '5', '4'], 'dims'],
    [{ shape: 'horizontal', ends: 'torispherical:0.1,0.5' }, ['horizontal', '--ends', 'torispherical:0.1,0.5'], 'ends'],
    [{ shape: 'a', stick: '11' }, ['a'], 'stick'],
    [{ shape: 'a', step: '0' }, ['a'], 'step'],
    [{ shape: 'b', length: '3' }, ['b', '--length', '3'], 'length'],
    [{ shape: 'cone' }, ['cone'], 'shape'],
  ];
  for (const [req, args, place] of cases) {
    const a = ask(req).error;
    assert.ok(a, JSON.stringify(req));
    assert.equal(a.place, place);
    const command = req.step ? ['table', ...args, '--step', req.step] : ['fill', ...args, '--stick', req.stick || '0'];
    let err = '';
    try {
      run(command);
    } catch (e) {
      err = String(e.stderr);
    }
    if (place !== 'shape') assert.ok(err.includes(a.why), `${err} / ${a.why}`);
  }
});

// A ledger's refusal is placed at its line and column, on the page as on
// the command line ("FILE:LINE: COLUMN: why").
test('the page\'s books refuse a ledger\'s row at its line and column', () => {
  const ledger = 'date,stick,delivered,sold\n2026-03-01,1,0,0\n2026-03-02,0.9,0,"6,000"\n';
  const a = books({ request: { shape: 'horizontal', dims: ['2', '6'], unit: 'm' }, ledger }).error;
  assert.ok(a);
  assert.equal(a.place, 'ledger');
  assert.equal(a.line, 3);
  assert.equal(a.column, 'sold');
  assert.match(a.why, /^ledger:3: sold: /);
});
