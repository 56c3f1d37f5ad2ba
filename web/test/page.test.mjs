// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served from this machine. Its answers are
// compared with the native command line's.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { check, compareCsv, fill_ulps, fullUlps, launch, run, serve, site } from './common.mjs';

let server, base, browser;
const requested = [];

before(async () => {
  check();
  ({ server, base } = await serve(site));
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function open(query = '', width = 1200, height = 900, before = null) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (before) await page.evaluateOnNewDocument(before);
  page.on('request', (r) => requested.push(r.url()));
  await page.goto(base + query);
  await page.waitForSelector('body[data-ready="yes"]');
  return page;
}

// The page's answer once it has settled after typing.
async function settled(page) {
  await new Promise((ok) => setTimeout(ok, 300));
  await page.waitForSelector('body[data-state="answered"]');
  return page.$eval('#fill', (e) => ({ ...e.dataset, text: e.querySelector('#percent').textContent }));
}

test('a first visit shows the first shape at its defaults, ready for a reading', async () => {
  const page = await open();
  await page.waitForSelector('body[data-state="answered"]');
  assert.equal(await page.$eval('#shape', (e) => e.value), 'cylinder');
  await page.click('#export');
  await page.waitForFunction(() => document.getElementById('export').dataset.toml);
  assert.equal(await page.$eval('#export', (e) => e.dataset.toml), run(['describe', 'a']));
  await page.type('#reading', '4');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'a', '--stick', '4', '--format', 'json']));
  assert.equal(Number(fill.percent), j.percent);
  await page.close();
});

test('the form, filled in, gives the native fill', async () => {
  const page = await open();
  await page.select('#shape', 'cylinder');
  await page.$eval('#dim0', (e) => { e.value = ''; });
  await page.type('#dim0', '250');
  await page.type('#length', '600');
  await page.select('#unit', 'cm');
  await page.type('#reading', '80');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'a', '250', '--length', '600', '--unit', 'cm', '--stick', '80', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  const full = JSON.parse(run(['fill', 'a', '250', '--length', '600', '--unit', 'cm', '--stick', '250', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.volume), j.volume, full.volume) <= fill_ulps);
  assert.ok(fullUlps(Number(fill.litres), j.litres, full.litres) <= fill_ulps);
  const text = run(['fill', 'a', '250', '--length', '600', '--unit', 'cm', '--stick', '80']);
  assert.ok(text.includes(`Tank has ${fill.text.replace(' %', '')}% of`), `${fill.text} / ${text}`);
  // The address now holds what was typed.
  const q = new URL(page.url()).searchParams;
  assert.equal(q.get('shape'), 'cylinder');
  assert.equal(q.get('dims'), '250');
  assert.equal(q.get('stick'), '80');
  await page.close();
});

test('a shared address computes at once, chart rows included', async () => {
  const page = await open('?shape=i&dims=100,1000,800&stick=37.5&unit=cm&increment=10');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'i', '100', '1000', '800', '--stick', '37.5', '--unit', 'cm', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps);
  assert.equal(fill.text, '34.60 %');
  const rows = await page.$$eval('#chart tbody tr', (trs) => trs.map((tr) => [Number(tr.dataset.percent), Number(tr.dataset.stick)]));
  const native = run(['table', 'i', '100', '1000', '800', '--unit', 'cm', '--increment', '10', '--format', 'csv'])
    .trim().split('\r\n').slice(1).map((l) => l.split(',').map(Number));
  assert.deepEqual(rows, native);
  // A tank with heads, read as ullage, charted by step.
  const other = await open('?shape=vertical&dims=3,4&bottom=conical:0.8&top=asme-fd&ullage=1.2&unit=m&step=0.25');
  const f = await settled(other);
  const v = JSON.parse(run(['fill', 'vertical', '3', '4', '--bottom', 'conical:0.8', '--top', 'asme-fd', '--ullage', '1.2', '--unit', 'm', '--format', 'json']));
  assert.ok(fullUlps(Number(f.percent), v.percent, 100) <= fill_ulps);
  assert.equal(Number(f.stick), v.stick);
  await page.close();
  await other.close();
});

test('the csv download is the command line csv', async () => {
  const page = await open('?shape=h&dims=6,9&unit=ft&step=0.5');
  await settled(page);
  const link = await page.$eval('#csv', (a) => ({ href: a.href, name: a.download }));
  assert.equal(link.name, 'dipstick-hemispherical.csv');
  const csv = await page.evaluate(async (href) => (await fetch(href)).text(), link.href);
  const native = run(['table', 'h', '6', '9', '--unit', 'ft', '--step', '0.5', '--format', 'csv']);
  const c = compareCsv(csv, native);
  for (const [k, u] of Object.entries(c.worst)) assert.ok(u <= fill_ulps, `${k}: ${u}`);
  assert.equal(c.worst.stick, 0);
  await page.close();
});

test('the print view is at true size: a 100 mm check bar and the stick in strips', async () => {
  const page = await open('?shape=a&dims=60&unit=cm&increment=10');
  await settled(page);
  await page.emulateMediaType('print');
  const bar = await page.$eval('#check', (e) => e.getBoundingClientRect().width);
  assert.ok(Math.abs(bar - (100 / 25.4) * 96) < 0.5, `the check bar is ${bar} px`);
  const strips = await page.$$eval('.strip', (s) => s.map((e) => e.getBoundingClientRect().height));
  // 60 cm of stick in strips of 240 mm overlapping by 10: three.
  assert.equal(strips.length, 3);
  assert.ok(Math.abs(strips[0] - (240 / 25.4) * 96) < 0.5);
  const ticks = await page.$$eval('.strip .tick', (t) => t.length);
  assert.ok(ticks >= 10, `${ticks} marks`);   // the 10 rows, and those in an overlap twice
  // The 50 % mark lies 30 cm up the stick: 300 mm, on the second strip.
  const half = await page.$$eval('.strip', (s) => {
    const at = [];
    s.forEach((strip, k) => strip.querySelectorAll('.tick').forEach((t) => {
      // From the strip's foot, inside its outline, to the mark's foot.
      const foot = strip.getBoundingClientRect().bottom - parseFloat(getComputedStyle(strip).borderBottomWidth);
      if (t.textContent.startsWith('50.00')) at.push([k, foot - t.getBoundingClientRect().bottom]);
    }));
    return at;
  });
  assert.deepEqual(half.map(([k]) => k), [1]);
  assert.ok(Math.abs(half[0][1] - ((300 - 230) / 25.4) * 96) < 0.5, `the 50 % mark at ${half[0][1]} px`);
  const title = await page.$eval('#paper-title', (e) => e.textContent);
  assert.match(title, /Calibration table/);
  assert.equal(await page.$eval('#screen', (e) => getComputedStyle(e).display), 'none');
  await page.close();
});

test('a long stick prints four strips a sheet, a check bar on each, captions as written', async () => {
  const page = await open('?shape=horizontal&dims=108,156&ends=asme-fd&unit=in&step=1');
  await settled(page);
  await page.emulateMediaType('print');
  const sheets = await page.$$eval('#stick .sheet', (s) => s.map((e) => [e.querySelectorAll('.check').length, e.querySelectorAll('.strip').length]));
  // 108 in in strips of 9.5 in overlapping by 0.4: 12 strips, 3 sheets.
  assert.deepEqual(sheets, [[1, 4], [1, 4], [1, 4]]);
  const captions = await page.$$eval('.strip-caption', (c) => c.map((e) => e.textContent));
  assert.equal(captions[3], 'Strip 4 of 12: 27.3 to 36.8 inches, foot at the bottom; ruler in inches');
  const labels = await page.$$eval('.strip .tick span', (t) => t.map((e) => e.textContent));
  assert.ok(labels.some((l) => / % · [\d,.]+ gal$/.test(l)), labels[5]);
  const pages = (pdf) => (Buffer.from(pdf).toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  const withStick = pages(await page.pdf({ format: 'A4', printBackground: true }));
  await page.$eval('#stick', (e) => { e.style.display = 'none'; });
  const without = pages(await page.pdf({ format: 'A4', printBackground: true }));
  assert.equal(withStick - without, 3, `${withStick} sheets with the stick, ${without} without`);
  await page.close();
  // A stick longer than some sheets is offered as a chart alone.
  const deep = await open('?shape=a&dims=1e9&unit=mm&step=1e8');
  await settled(deep);
  assert.match(await deep.$eval('#stick', (e) => e.textContent), /would take \d+ strips/);
  await deep.close();
});

test('at phone width nothing scrolls sideways', async () => {
  for (const q of ['?shape=i&dims=100,1000,800&stick=37.5&unit=cm&increment=1',
    '?shape=vertical&dims=3,4&bottom=conical:0.8&top=asme-fd&ullage=1.2&unit=ft&step=0.1',
    '?shape=a&dims=0']) {
    const page = await open(q, 360);
    await new Promise((ok) => setTimeout(ok, 300));
    const wide = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(wide[0] <= 360 && wide[0] <= wide[1], `${q}: ${wide}`);
    await page.close();
  }
  // The columns a reader wants stay in view, and the plot's text can be read.
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2&step=0.1', 360);
  await settled(page);
  for (const c of ['stick', 'percent', 'litres']) {
    const right = await page.$eval(`#chart th.c-${c}`, (e) => e.getBoundingClientRect().right);
    assert.ok(right <= 360, `${c} ends at ${right} px`);
  }
  const tall = await page.$$eval('#plot text', (t) => Math.min(...t.map((e) => e.getBoundingClientRect().height)));
  assert.ok(tall >= 12, `the plot's text is ${tall} px`);
  await page.close();
});

test('a refused answer names what is wrong', async () => {
  const page = await open('?shape=d&dims=5,4');
  await page.waitForSelector('body[data-state="refused"]');
  const error = await page.$eval('#error', (e) => e.textContent);
  assert.match(error, /vertical cartouche must be no wider than it is tall/);
  assert.equal(await page.$eval('#dim0', (e) => e.getAttribute('aria-invalid')), 'true');
  await page.close();
});

test('a result is never shown beside an error, and a comma gets its hint', async () => {
  const page = await open('?shape=a&dims=250&length=600&unit=cm&stick=80');
  await settled(page);
  assert.equal(await page.$eval('#result', (e) => e.hidden), false);
  await page.$eval('#reading', (e) => { e.value = ''; });
  await page.type('#reading', '300');
  await new Promise((ok) => setTimeout(ok, 300));
  await page.waitForSelector('body[data-state="refused"]');
  assert.match(await page.$eval('#error', (e) => e.textContent), /--stick|must lie between 0 and the depth 250, not 300/);
  assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  assert.equal(await page.$eval('#charts', (e) => e.hidden), true);
  await page.$eval('#dim0', (e) => { e.value = ''; });
  await page.type('#dim0', '2,5');
  await new Promise((ok) => setTimeout(ok, 300));
  await page.waitForSelector('body[data-state="refused"]');
  assert.match(await page.$eval('#error', (e) => e.textContent), /'2,5' is not a number \(use a point: 2\.5\)/);
  await page.close();
});

test('a maker\'s chart loaded as csv is charted as the command line charts it', async () => {
  const page = await open('?shape=chart&stick=15&step=10');
  const csv = 'stick,volume\n0,0\n10,50\n20,180\n30,400\n40,640\n50,800\n';
  const dir = mkdtempSync(path.join(tmpdir(), 'dipstick-chart-'));
  const file = path.join(dir, 'maker.csv');
  writeFileSync(file, csv);
  const input = await page.$('#chart-file');
  await input.uploadFile(file);
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'chart', file, '--stick', '15', '--format', 'json']));
  assert.equal(Number(fill.percent), j.percent);
  const rows = await page.$$eval('#chart tbody tr', (trs) => trs.map((tr) => Number(tr.dataset.stick)));
  assert.deepEqual(rows, [0, 10, 20, 30, 40, 50]);
  rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('every wrong field is named at once, beside it', async () => {
  const page = await open('?shape=horizontal&dims=0,8&tilt=0.5&stick=1&unit=m');
  await page.waitForSelector('body[data-state="refused"]');
  const said = await page.$$eval('.field-error', (e) => e.map((x) => [x.closest('label').querySelector('input,select').id, x.textContent]));
  const ids = said.map(([id]) => id);
  assert.ok(ids.includes('dim0') && ids.includes('tilt'), JSON.stringify(said));
  assert.match(said.find(([id]) => id === 'tilt')[1], /must lie between -0.1 and 0.1, not 0.5/);
  await page.close();
});

test('an address parameter the page cannot use is named, and nothing is shown for it', async () => {
  const page = await open('?shape=cylindr&unit=inch&colour=red');
  await page.waitForSelector('body[data-state="refused"]');
  const notice = await page.$eval('#notice', (e) => e.textContent);
  for (const said of ['colour', 'shape=cylindr', 'unit=inch']) assert.ok(notice.includes(said), notice);
  assert.equal(await page.$eval('#result', (e) => e.hidden), true);
  assert.equal(new URL(page.url()).search, '?shape=cylindr&unit=inch&colour=red');
  await page.close();
});

test('the capacity, a tilted tank and its other options are the command line\'s', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&tilt=0.01&dip_at=2&offset=0.05&unit=m&stick=1.15&volume_step=1000L');
  const fill = await settled(page);
  const args = ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--tilt', '0.01', '--dip-at', '2', '--offset', '0.05', '--unit', 'm'];
  const j = JSON.parse(run(['fill', ...args, '--stick', '1.15', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  const capacity = await page.$eval('#capacity', (e) => e.textContent);
  const line = run(['fill', ...args, '--stick', '1.15']).split('\n')[1];   // after the tank as it was understood
  const [volume, litres] = line.match(/= ([\d.]+) m3, ([\d.]+) litres/).slice(1);
  assert.equal(capacity, `Capacity: ${litres} litres · ${volume} m³`);   // litres first for a metric tank
  const rows = await page.$$eval('#chart tbody tr', (trs) => trs.length);
  const native = run(['table', ...args, '--volume-step', '1000L', '--format', 'csv']).trim().split('\r\n').length - 1;
  assert.equal(rows, native);
  assert.match(await page.$eval('#chart thead', (e) => e.textContent), /stick \(m\)/);
  await page.close();
});

// Conflicting or impossible requests: each address refused by the page
// as its command line is refused by the native program. Where the core
// refuses, the words are the same; the command line's parser refuses the
// first three in its own.
test('the page refuses what the command line refuses', async () => {
  const cases = [
    ['?shape=a&dims=10&stick=3&ullage=2', ['fill', 'a', '10', '--stick', '3', '--ullage', '2'], 'give one of the ullage and the reading, not both'],
    ['?shape=horizontal&dims=10,30&ends=conical:3&left=asme-fd&stick=3',
      ['fill', 'horizontal', '10', '30', '--ends', 'conical:3', '--left', 'asme-fd', '--stick', '3'], 'not both'],
    ['?shape=a&dims=10&increment=10&step=1', ['table', 'a', '10', '--increment', '10', '--step', '1'], 'not both'],
    ['?shape=vertical&dims=2,3&tilt=0.01&stick=1', ['fill', 'vertical', '2', '3', '--tilt', '0.01', '--stick', '1']],
    ['?shape=vertical&dims=2,3&width=1&stick=1', ['fill', 'vertical', '2', '3', '--width', '1', '--stick', '1']],
    ['?shape=a&dims=10&bottom=asme-fd&stick=3', ['fill', 'a', '10', '--bottom', 'asme-fd', '--stick', '3']],
    ['?shape=b&dims=3&length=4&stick=1', ['fill', 'b', '3', '--length', '4', '--stick', '1']],
    ['?shape=a&dims=10&stick=11', ['fill', 'a', '10', '--stick', '11']],
    ['?shape=horizontal&dims=2,8&tilt=0.1&dip_at=0&stick=1',
      ['fill', 'horizontal', '2', '8', '--tilt', '0.1', '--dip-at', '0', '--stick', '1']],
    ['?shape=horizontal&dims=2,8&dip_at=9&stick=1', ['fill', 'horizontal', '2', '8', '--dip-at', '9', '--stick', '1']],
    ['?shape=a&dims=10&unit=m&volume_step=5', ['table', 'a', '10', '--unit', 'm', '--volume-step', '5']],
    ['?shape=a&dims=10&offset=10&stick=1', ['fill', 'a', '10', '--offset', '10', '--stick', '1']],
  ];
  const page = await browser.newPage();
  for (const [query, args, words] of cases) {
    let said = '';
    try {
      run(args);
    } catch (e) {
      said = String(e.stderr).split('\n')[0].replace(/^dipstick: (--[a-z-]+: )?/, '');
    }
    assert.notEqual(said, '', `the command line took ${args.join(' ')}`);
    await page.goto(base + query);
    await page.waitForSelector('body[data-state="refused"]');
    const error = await page.$eval('#error', (e) => e.textContent);
    assert.ok(error.includes(words || said), `${query}: the page says "${error}", the command line "${said}"`);
  }
  await page.close();
});

// Every kind of table, with the ullage a reference height adds: each
// text stands under its own heading, as the command line's csv has it.
test('the page\'s table texts stand under their own headings', async () => {
  const tank = ['a', '10', '--length', '20', '--unit', 'm', '--reference-height', '12'];
  const kinds = [['increment=25', ['--increment', '25']], ['step=2.5', ['--step', '2.5']], ['volume_step=300', ['--volume-step', '300']]];
  const page = await browser.newPage();
  for (const [by, args] of kinds) {
    await page.goto(`${base}?shape=a&dims=10&length=20&unit=m&reference_height=12&stick=3&${by}`);
    await page.waitForSelector('body[data-state="answered"]');
    const heads = await page.$$eval('#chart thead th', (th) => th.map((e) => e.className.replace('c-', '')));
    const rows = await page.$$eval('#chart tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    const csv = run(['table', ...tank, ...args, '--format', 'csv']).trim().split('\r\n');
    assert.deepEqual(heads, csv[0].split(','), by);
    assert.equal(rows.length, csv.length - 1, by);
    rows.forEach((texts, k) => {
      const values = csv[k + 1].split(',').map(Number);
      assert.equal(texts.length, heads.length, `${by}: row ${k}`);
      texts.forEach((t, i) => assert.ok(Math.abs(Number(t) - values[i]) <= 0.006, `${by}: row ${k} ${heads[i]} shows ${t}, not ${values[i]}`));
    });
  }
  await page.close();
});

test('a chart of a million rows leaves the main thread free and shows its rows a window at a time', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  // The largest gap between the ticks of a 10 ms timer, from the start.
  await page.evaluateOnNewDocument(() => {
    window.gap = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.gap = Math.max(window.gap, now - last - 10);
      last = now;
    }, 10);
  });
  await page.goto(`${base}?shape=a&dims=9.99999&step=0.00001`);
  await page.waitForSelector('body[data-state="answered"]', { timeout: 120000 });
  const count = await page.$eval('#rows-count', (e) => e.textContent);
  assert.equal(count, "1000000 rows");
  const inPage = await page.$$eval('#chart tbody tr:not(.spacer)', (trs) => trs.length);
  assert.ok(inPage <= 100, `${inPage} rows in the page`);
  // Scrolled to the end, the last rows are drawn, and the main thread
  // was never held up for as long as 50 ms.
  await page.$eval('#chart-box', (e) => { e.scrollTop = e.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#chart tbody tr:not(.spacer)')]
    .some((tr) => tr.dataset.stick === "9.99999"), { timeout: 20000 });
  const gap = await page.evaluate(() => window.gap);
  console.log(`# the main thread's longest gap: ${gap.toFixed(1)} ms`);
  assert.ok(gap < 50, `the main thread was held up for ${gap} ms`);
  await page.close();
});

test('after one visit the page opens and computes with the network off, and says its version', async () => {
  const page = await open('?shape=b&dims=3&unit=m&stick=1');
  await settled(page);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
  });
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'b', '3', '--unit', 'm', '--stick', '1', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps);
  assert.equal(await page.$eval('#version', (e) => e.textContent), `version ${run(['--version']).trim().split(' ')[1]}`);
  await page.setOfflineMode(false);
  await page.close();
});

test('a saved tank is kept across a reload and exported as the command line\'s tank file', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&tilt=0.01&dip_at=2&unit=m&stick=1.2&increment=5');
  await settled(page);
  await page.type('#tank-name', 'diesel');
  await page.click('#save');
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  assert.deepEqual(await page.$$eval('#saved-list option', (o) => o.map((e) => e.value)), ['diesel']);
  await page.goto(`${base}?shape=b`);
  await page.waitForSelector('body[data-ready="yes"]');
  await page.select('#saved-list', 'diesel');
  await page.click('#load');
  const fill = await settled(page);
  const args = ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--tilt', '0.01', '--dip-at', '2', '--unit', 'm'];
  const j = JSON.parse(run(['fill', ...args, '--stick', '1.2', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps);
  await page.click('#export');
  await page.waitForFunction(() => document.getElementById('export').dataset.toml);
  const toml = await page.$eval('#export', (e) => e.dataset.toml);
  assert.equal(toml, run(['describe', ...args, '--name', 'diesel']));
  await page.close();
});

// Storage that no name can break and no fault can stop: a tank named
// __proto__ is one more tank, a stored null or a broken text is set aside
// with a notice and the page works on, and a full storage is said.
test('saved tanks survive any name and any storage', async () => {
  const page = await open('?shape=a&dims=10&stick=3');
  await settled(page);
  for (const name of ['one', '__proto__', 'two']) {
    await page.$eval('#tank-name', (e) => { e.value = ''; });
    await page.type('#tank-name', name);
    await page.click('#save');
    assert.match(await page.$eval('#saved-status', (e) => e.textContent), new RegExp(`Saved "${name}"`));
  }
  const names = await page.$$eval('#saved-list option', (o) => o.map((e) => e.value));
  for (const name of ['__proto__', 'one', 'two']) assert.ok(names.includes(name), names.join(', '));
  // Each time, a copy of its own: none written over.
  for (const [n, broken] of ['null', '{"a": ', '[1, 2]'].entries()) {
    await page.evaluate((b) => localStorage.setItem('dipstick.tanks', b), broken);
    await page.reload();
    await page.waitForSelector('body[data-ready="yes"]');
    assert.match(await page.$eval('#saved-status', (e) => e.textContent),
      new RegExp(`could not be read; they are kept aside under "dipstick.tanks.unreadable.${n + 1}"`), broken);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), `dipstick.tanks.unreadable.${n + 1}`), broken);
  }
  assert.equal(await page.evaluate(() => localStorage.getItem('dipstick.tanks.unreadable.1')), 'null');
  // The older form, an object by names, with an entry that is no tank:
  // the tank is kept, the entry set aside with its name, and a save
  // keeps both.
  await page.evaluate(() => localStorage.setItem('dipstick.tanks', JSON.stringify({ old: { shape: 'a', dims: ['10'] }, odd: 7 })));
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  assert.match(await page.$eval('#saved-status', (e) => e.textContent),
    /Saved tanks "odd" could not be read; they are kept aside under "dipstick.tanks.unreadable.4"/);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('dipstick.tanks.unreadable.4'))), [{ name: 'odd', request: 7 }]);
  await page.$eval('#tank-name', (e) => { e.value = ''; });
  await page.type('#tank-name', 'new');
  await page.click('#save');
  const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('dipstick.tanks')));
  assert.deepEqual(kept.map((t) => t.name), ['old', 'new']);
  assert.ok(await page.evaluate(() => localStorage.getItem('dipstick.tanks.unreadable.4')));
  // A full storage: a save refused, said as such; an unreadable list that
  // cannot be copied aside left as it is, and said so.
  await page.evaluate(() => {
    window.realSet = Storage.prototype.setItem;
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  await page.click('#save');
  assert.match(await page.$eval('#saved-status', (e) => e.textContent), /Not saved: the browser refused to store it \(its storage is full\)/);
  await page.evaluate(() => window.realSet.call(localStorage, 'dipstick.tanks', '{"b": '));
  await page.click('#save');
  assert.match(await page.$eval('#saved-status', (e) => e.textContent),
    /Not saved: some saved tanks could not be read, and the browser could not keep a copy of them aside \(its storage is full\); nothing was changed/);
  assert.equal(await page.evaluate(() => localStorage.getItem('dipstick.tanks')), '{"b": ');
  assert.equal(await page.evaluate(() => localStorage.getItem('dipstick.tanks.unreadable.5')), null);
  await page.close();
});

test('a change of unit converts every length typed, and the tank stays the same', async () => {
  const page = await open('?shape=horizontal&dims=1.5,6&ends=ellipsoidal:0.3&dip_at=2&tilt=0.01&unit=m&stick=0.5');
  const before = await settled(page);
  await page.select('#unit', 'cm');
  await new Promise((ok) => setTimeout(ok, 300));
  const after = await settled(page);
  const values = await page.evaluate(() => ['dim0', 'dim1', 'head-ends', 'dip_at', 'tilt', 'reading'].map((id) => document.getElementById(id).value));
  assert.deepEqual(values, ['150', '600', 'ellipsoidal:30', '200', '0.01', '50']);
  const j = JSON.parse(run(['fill', 'horizontal', '150', '600', '--ends', 'ellipsoidal:30', '--dip-at', '200', '--tilt', '0.01',
    '--unit', 'cm', '--stick', '50', '--format', 'json']));
  assert.ok(fullUlps(Number(after.percent), j.percent, 100) <= fill_ulps, `${after.percent} vs ${j.percent}`);
  assert.ok(Math.abs(Number(after.percent) - Number(before.percent)) < 1e-9, `${before.percent} in m, ${after.percent} in cm`);
  // Eighths of an inch, read as the command line reads them.
  await page.select('#unit', 'in');
  await new Promise((ok) => setTimeout(ok, 300));
  await settled(page);
  assert.equal(await page.$eval('#dim0', (e) => e.value), String(Number((1500 / 25.4).toPrecision(12))));
  await page.close();
});

test('defaults stand in empty boxes, and no fill is shown until a reading is typed', async () => {
  const page = await open('?shape=a&dims=60&unit=cm');
  await settled(page);
  assert.deepEqual(await page.$eval('#length', (e) => [e.value, e.placeholder !== '']), ['', true]);
  assert.equal(await page.$eval('#fill', (e) => e.dataset.read), 'no');
  assert.equal(await page.$eval('#percent-line', (e) => e.hidden), true);
  assert.equal(await page.$eval('#no-reading', (e) => e.hidden), false);
  assert.equal(await page.$$eval('#plot .mark', (m) => m.length), 0);
  await page.type('#reading', '30');
  const fill = await settled(page);
  assert.equal(fill.read, 'yes');
  assert.equal(Number(fill.percent), JSON.parse(run(['fill', 'a', '60', '--unit', 'cm', '--stick', '30', '--format', 'json'])).percent);
  await page.close();
  // A dimension typed into its empty box is that number, not the default and it.
  const fresh = await open('');
  await fresh.select('#shape', 'cylinder');
  const [value, placeholder] = await fresh.$eval('#dim0', (e) => [e.value, e.placeholder]);
  assert.equal(value, '');
  assert.ok(placeholder !== '');
  await fresh.type('#dim0', '2');
  await fresh.type('#reading', '1');
  await settled(fresh);
  assert.equal(new URL(fresh.url()).searchParams.get('dims'), '2');
  await fresh.close();
});

test('one box for both heads, and an end of its own where it differs', async () => {
  const page = await open('?shape=horizontal&dims=2,5&ends=asme-fd&unit=m&stick=1.2');
  await settled(page);
  assert.equal(await page.$eval('#head-ends', (e) => e.value), 'asme-fd');
  await page.type('#head-right', 'hemispherical');
  const fill = await settled(page);
  const q = new URL(page.url()).searchParams;
  assert.deepEqual([q.get('left'), q.get('right'), q.get('ends')], ['asme-fd', 'hemispherical', null]);
  const j = JSON.parse(run(['fill', 'horizontal', '2', '5', '--left', 'asme-fd', '--right', 'hemispherical', '--unit', 'm',
    '--stick', '1.2', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  await page.close();
});

test('two dips give the tilt, and sticks show in eighths of an inch', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&unit=m&dips=2:1.2,6:1.16');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'horizontal', '2.5', '8', '--unit', 'm', '--dips', '2:1.2,6:1.16', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  assert.equal(await page.$eval('#dips', (e) => e.value), '2:1.2,6:1.16');
  await page.close();
  const inches = await open('?shape=horizontal&dims=96,240&unit=in&fractions=8&increment=25');
  await settled(inches);
  const sticks = await inches.$$eval('#chart tbody td.c-stick', (t) => t.map((e) => e.textContent));
  // The command line's text table gives the 25 % row at 28 5/8, half at
  // 48 and full at 96.
  assert.deepEqual(sticks, ['28 5/8', '48', '67 3/8', '96']);
  await inches.close();
});

test('every label of the plot stands inside it, on a phone and on a desktop', async () => {
  for (const width of [360, 1280]) {
    for (const q of ['?shape=a&dims=250&length=600&unit=cm&stick=80', '?shape=a&dims=123456&unit=mm&stick=1000']) {
      const page = await open(q, width);
      await settled(page);
      const out = await page.$eval('#plot', (plot) => {
        const box = plot.getBoundingClientRect();
        return [...plot.querySelectorAll('text')].map((t) => [t.textContent, t.getBoundingClientRect()])
          .filter(([, r]) => r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
          .map(([text]) => text);
      });
      assert.deepEqual(out, [], `${width} px, ${q}: ${out.join(', ')}`);
      await page.close();
    }
  }
});

test('the printed stick has a numbered ruler, plain words, and fits A4 or US Letter', async () => {
  const page = await open('?shape=a&dims=100&length=300&unit=cm&volume_step=500L');
  await settled(page);
  await page.emulateMediaType('print');
  // Numbered at every centimetre from the foot: 1 to 24 on the first strip of 240 mm.
  const numbers = await page.$eval('.strip', (s) => [...s.querySelectorAll('.rule-number')].map((e) => e.textContent));
  assert.deepEqual(numbers, Array.from({ length: 24 }, (_, i) => String(i + 1)));
  assert.match(await page.$eval('#paper-tank', (e) => e.textContent), /in centimetres$/);
  const labels = await page.$$eval('.strip .tick span', (t) => t.map((e) => e.textContent));
  assert.ok(labels.some((l) => l.endsWith(' · 1,500 L')), labels.join(' | '));
  assert.ok(!labels.some((l) => /\d\.000 L/.test(l)), labels.join(' | '));
  // US Letter: shorter strips, and the sheet says so to the browser.
  await page.select('#paper-size', 'letter');
  const strip = await page.$eval('.strip', (e) => e.getBoundingClientRect().height);
  assert.ok(Math.abs(strip - (220 / 25.4) * 96) < 0.5, `a strip of ${strip} px`);
  assert.match(await page.$eval('#page-size', (e) => e.textContent), /size: letter/);
  const sheets = await page.$$eval('#stick .sheet', (s) => s.length);
  const pages = (pdf) => (Buffer.from(pdf).toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  const withStick = pages(await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  await page.$eval('#stick', (e) => { e.style.display = 'none'; });
  const without = pages(await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  assert.equal(withStick - without, sheets, `${withStick} pages with the stick, ${without} without`);
  await page.close();
});

test('a tank imported or opened while a long chart computes takes its turn, and the old result never shows', async () => {
  const page = await open('?shape=horizontal&dims=2,5&ends=hemispherical&unit=m&stick=0.7');
  await settled(page);
  await page.type('#tank-name', 'small');
  await page.click('#save');
  const small = JSON.parse(run(['fill', 'horizontal', '2', '5', '--ends', 'hemispherical', '--unit', 'm', '--stick', '0.7', '--format', 'json']));
  // A chart of a million rows, then the saved tank opened while it computes.
  await page.goto(`${base}?shape=a&dims=9.99999&step=0.00001`);
  await page.waitForSelector('body[data-state="computing"]');
  await page.select('#saved-list', 'small');
  await page.click('#load');
  const fill = await settled(page);
  assert.ok(fullUlps(Number(fill.percent), small.percent, 100) <= fill_ulps, `${fill.percent} vs ${small.percent}`);
  assert.equal(await page.$eval('#rows-count', (e) => e.textContent), '10 rows');
  // The same chart again, and a tank file imported while it computes.
  const dir = mkdtempSync(path.join(tmpdir(), 'dipstick-import-'));
  const file = path.join(dir, 'tank.toml');
  writeFileSync(file, run(['describe', 'vertical', '3', '4', '--bottom', 'conical:0.8', '--unit', 'm']));
  await page.goto(`${base}?shape=a&dims=9.99999&step=0.00001`);
  await page.waitForSelector('body[data-state="computing"]');
  await (await page.$('#import')).uploadFile(file);
  await page.waitForFunction(() => document.body.dataset.state === 'answered' && document.getElementById('shape').value === 'vertical',
    { timeout: 20000 });
  const capacity = await page.$eval('#capacity', (e) => e.textContent);
  const line = run(['fill', '--tank', file, '--stick', '0']).split('\n')[1];
  assert.ok(capacity.includes(line.match(/= ([\d.]+) m3/)[1]), `${capacity} / ${line}`);
  assert.equal(await page.$eval('#rows-count', (e) => e.textContent), '10 rows');
  rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('a new version of the page replaces the old one its service worker kept', async () => {
  // A copy of the site whose files change between two visits, as a new
  // version's would, served as a host would serve it: for the browser's
  // HTTP cache to keep an hour.
  const dir = mkdtempSync(path.join(tmpdir(), 'dipstick-site-'));
  cpSync(site, dir, { recursive: true });
  const mark = (version) => {
    const sw = readFileSync(path.join(site, 'sw.js'), 'utf8');
    writeFileSync(path.join(dir, 'sw.js'), sw.replace(/'dipstick-[^']*'/, `'dipstick-${version}'`));
    const app = readFileSync(path.join(site, 'app.js'), 'utf8');
    writeFileSync(path.join(dir, 'app.js'), `${app}\ndocument.documentElement.dataset.build = '${version}';\n`);
  };
  mark('old');
  const { server: other, base: otherBase } = await serve(dir, true);
  const page = await browser.newPage();
  try {
    await page.goto(otherBase);
    await page.waitForSelector('body[data-ready="yes"]');
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((ok) => navigator.serviceWorker.addEventListener('controllerchange', ok, { once: true }));
    });
    await page.reload();
    await page.waitForSelector('html[data-build="old"]');
    mark('new');
    // The new service worker is found, installs and takes over: from then
    // on only the new files are served, and the old ones are gone.
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(() => caches.keys().then((k) => k.length === 1 && k[0] === 'dipstick-new'), { timeout: 20000 });
    await page.reload();
    await page.waitForSelector('html[data-build="new"]', { timeout: 20000 });
  } finally {
    await page.close();
    other.closeAllConnections();
    other.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('water and the net volume at 15 °C are the command line\'s', async () => {
  const q = 'shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2&water=0.05&temperature=30C&density=840';
  const page = await open(`?${q}`);
  await settled(page);
  const lines = await page.$$eval('#books p', (p) => p.map((e) => e.textContent));
  const text = run(['fill', 'horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm', '--stick', '1.2', '--water', '0.05',
    '--temperature', '30C', '--density', '840']).split('\n');
  const said = (lead) => text.find((l) => l.startsWith(lead)).slice(lead.length);
  assert.equal(lines[0], `Water: ${said('Volume of water = ').replace(/ \(water on the stick .*\)$/, '')}`);
  assert.equal(lines[1], `Product: ${said('Volume of product = ')}`);
  assert.equal(lines[2], `Net volume at 15 °C: ${said('Net volume at 15 °C = ')} (correction 0.98729, API MPMS 11.1-2004, refined products)`);
  assert.equal(lines[3], `Mass: ${said('Mass = ')}`);
  await page.close();
});

test('a delivery is checked and a ledger reconciled as the command line does', async () => {
  const tank = ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm'];
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2');
  await settled(page);
  await page.type('#before', '0.4');
  await page.type('#after', '1.6');
  await page.type('#ticket', '24000');
  await page.waitForFunction(() => document.getElementById('delivery-result').textContent.includes('Ticket'));
  const said = await page.$eval('#delivery-result', (e) => e.textContent);
  const native = run(['delivery', ...tank, '--before', '0.4', '--after', '1.6', '--ticket', '24000']);
  assert.equal(said, native.slice(native.indexOf('\n') + 1));
  // The month's ledger in examples/, loaded as a file.
  const ledger = path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples/ledger-30-days.csv');
  await (await page.$('#ledger-file')).uploadFile(ledger);
  await page.waitForSelector('#ledger-table tbody tr');
  const cells = await page.$$eval('#ledger-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  const j = JSON.parse(run(['ledger', ledger, ...tank, '--format', 'json']));
  assert.equal(cells.length, j.rows.length);
  assert.equal(cells[5][8], j.rows[5].over_short.toFixed(3));
  assert.equal(cells[30][9], j.rows[30].cumulative.toFixed(3));
  // The leak rate follows the worksheet, from its own request.
  await page.waitForFunction(() => document.getElementById('ledger-verdict').textContent.includes('Leak rate'));
  const verdict = await page.$eval('#ledger-verdict', (e) => e.textContent);
  // Within its allowance, and failed all the same: the water on the stick
  // rose from 0 to 6 mm in the month, beyond the stick's millimetre.
  assert.match(verdict, /2026-11-01 to 2026-11-30: within its allowance of 847\.452 litres .*water entering/);
  assert.equal(j.periods[0].verdict, 'fail');
  assert.equal(j.periods[0].water_entering, true);
  // The leak rate the days show, as the command line gives it.
  const leak = JSON.parse(run(['leak', ledger, ...tank, '--format', 'json']));
  assert.match(verdict, new RegExp(`Leak rate ${leak.rate.toFixed(4)} litres an hour .*: ${leak.verdict}`));
  assert.equal(await page.$$eval('#ledger-plot .trend', (t) => t.length), 1);
  // The tank fitted to the meters: its stick's zero, as the command line fits it.
  await page.type('#free', 'offset');
  await page.waitForFunction(() => document.getElementById('ledger-verdict').textContent.includes('Fitted to the meters'));
  const fit = JSON.parse(run(['fit', ledger, ...tank, '--free', 'offset', '--format', 'json']));
  const fitted = await page.$eval('#ledger-verdict', (e) => e.textContent);
  const value = fitted.match(/offset (\S+) \(standard error (\S+)\)/);
  assert.ok(value, fitted);
  // The browser's maths library rounds a few last bits otherwise, which the
  // solver's path carries on: the same to a hundredth of a standard error.
  const se = fit.parameters.offset.standard_error;
  assert.ok(Math.abs(Number(value[1]) - fit.parameters.offset.value) <= 0.01 * se, `${value[1]} vs ${fit.parameters.offset.value}`);
  // In the command line's digits: six significant, and two for the error
  // (the same error; the value's last digits may differ as the maths
  // library's last bits do).
  const words = run(['fit', ledger, ...tank, '--free', 'offset']).match(/offset = (\S+) \(standard error (\S+)\)/);
  assert.equal(value[2], words[2]);
  assert.ok(value[1].replace(/^[-+±]?[0.]*/, '').replace('.', '').replace(/e.*$/, '').length <= 6, value[1]);
  assert.doesNotMatch(fitted, /\d\.\d{12}/);
  assert.equal(await page.$eval('#ledger-plot', (e) => e.hidden), false);
  // The same worksheet as csv: the same texts, and the same volumes to
  // within the last bits the browser's maths library rounds differently.
  const csv = await page.evaluate(async () => (await fetch(document.getElementById('ledger-csv').href)).text());
  const lines = (t) => t.split('\r\n').map((l) => l.split(','));
  const ours = lines(csv), theirs = lines(run(['ledger', ledger, ...tank, '--format', 'csv']));
  assert.equal(ours.length, theirs.length);
  ours.forEach((fields, k) => fields.forEach((f, i) => {
    const a = Number(f), b = Number(theirs[k][i]);
    if (f === '' || Number.isNaN(a)) assert.equal(f, theirs[k][i]);
    else assert.ok(Math.abs(a - b) <= 1e-12 * 41801.127, `line ${k + 1}, field ${i + 1}: ${f} vs ${theirs[k][i]}`);
  }));
  await page.close();
});

// A ledger of n days from a date on, each day's row from its number
// (stick, delivered, sold), written to a file of this name.
function ledgerFile(name, n, from, day) {
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'dipstick-')), name);
  const rows = ['date,stick,delivered,sold'];
  for (let i = 0, t = Date.UTC(from, 0, 1); i < n; ++i, t += 86400000)
    rows.push(`${new Date(t).toISOString().slice(0, 10)},${day(i)}`);
  writeFileSync(file, rows.join('\n') + '\n');
  return file;
}

test('a ledger longer than the page takes is refused in words, and a fill follows it', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2');
  await settled(page);
  const file = ledgerFile('long.csv', 200000, 1900, () => '1.2,0,0');
  await (await page.$('#ledger-file')).uploadFile(file);
  await page.waitForFunction(() => document.getElementById('ledger-verdict').textContent.includes('too many days'));
  assert.match(await page.$eval('#ledger-verdict', (e) => e.textContent),
    /too many days for this page: at most 100,000 \(the command line takes any number\)/);
  await page.$eval('#reading', (e) => { e.value = ''; });
  await page.type('#reading', '0.8');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm', '--stick', '0.8', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  await page.close();
});

// In view: a box wholly inside the window, as it is scrolled.
const inView = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth;
});

test('on a phone the reading is on the first screen and its answer in view once typed; on a desktop too', async () => {
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m', width, height);
    await page.waitForSelector('body[data-state="answered"]');
    assert.ok(await inView(page, '#reading'), `${width}: the reading box`);
    await page.type('#reading', '1.2');
    const fill = await settled(page);
    assert.equal(fill.text, `${JSON.parse(run(['fill', 'horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm', '--stick', '1.2',
      '--format', 'json'])).percent.toFixed(2)} %`);
    assert.ok(await inView(page, '#percent-line'), `${width}: the answer`);
    await page.close();
  }
});

test('the tank as understood, in the command line\'s words, for an overall length and a wall', async () => {
  const page = await open('?shape=horizontal&dims=160&overall=320&wall=0.6&ends=asme-fd&unit=in&stick=10', 390, 844);
  await settled(page);
  const words = run(['fill', 'horizontal', '160', '--overall', '320', '--wall', '0.6', '--ends', 'asme-fd', '--unit', 'in', '--stick', '10'])
    .split('\n')[0].replace(/^Tank: /, '');
  assert.match(words, /^a shell 265\.018 long, 158\.800 across/);
  assert.equal(await page.$eval('#understood', (e) => e.textContent), words);
  assert.ok(await inView(page, '#understood'));
  // Typed, the sentence follows.
  await page.$eval('#tank-set', (e) => { e.open = true; });
  await page.$eval('#wall', (e) => {
    e.value = '';
    e.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await settled(page);
  assert.match(await page.$eval('#understood', (e) => e.textContent), /^a shell 265\.812 long, 160\.000 across/);
  await page.close();
});

test('a tank in inches leads with US gallons, and its summary gives its length', async () => {
  const page = await open('?shape=vertical-cartouche&dims=27,44&length=60&unit=in&stick=20', 390, 844);
  await settled(page);
  const full = run(['fill', 'vertical-cartouche', '27', '44', '--length', '60', '--unit', 'in', '--stick', '44']).split('\n');
  const [volume, litres, gallons] = full.find((l) => l.startsWith('Total volume')).match(/= ([\d.]+) in3, ([\d.]+) litres, ([\d.]+) US gallons/).slice(1);
  assert.equal(await page.$eval('#capacity', (e) => e.textContent), `Capacity: ${gallons} US gallons · ${litres} litres · ${volume} in³`);
  assert.equal(await page.$eval('#understood', (e) => e.textContent), 'vertical-cartouche 27 × 44, 60 long in');
  assert.match(await page.$eval('#amounts', (e) => e.textContent), /^[\d.]+ US gallons · [\d.]+ litres · [\d.]+ in³, at a stick of 20.00 in$/);
  await page.close();
});

test('a common tank chosen by its name fills the form, and the fill is the preset\'s', async () => {
  const page = await open('?shape=a&stick=5', 1200, 900);
  await settled(page);
  await page.$eval('#tank-set', (e) => { e.open = true; });
  await page.select('#preset', 'oil-275-horizontal');
  await settled(page);
  await page.$eval('#reading', (e) => {
    e.value = '13.425';
    e.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', '--preset', 'oil-275-horizontal', '--stick', '13.425', '--format', 'json']));
  assert.equal(Number(fill.percent), j.percent);
  assert.equal(Number(fill.usGallons), j.us_gallons);
  assert.equal(await page.$eval('#shape', (e) => e.value), 'horizontal-cartouche');
  assert.equal(await page.$eval('#understood', (e) => e.textContent), 'horizontal-cartouche 43.85 × 26.85, 59.85 long in');
  await page.close();
});

test('the optional boxes open where the address gives one of them, and eighths of an inch where it asks', async () => {
  const page = await open('?shape=horizontal&dims=48,96&unit=in&fractions=8&stick=36.125');
  await settled(page);
  assert.deepEqual(await page.$$eval('details.more', (d) => d.map((e) => [e.id, e.open])),
    [['zero-more', false], ['product-more', false], ['fractions-more', true]]);
  assert.match(await page.$eval('#amounts', (e) => e.textContent), /at a stick of 36 1\/8 in/);
  await page.close();
});

test('a 5,000-day ledger: the page never stops for long, the table a window, its last columns in view', async () => {
  // The longest gap between the ticks of a 10 ms timer on the main thread.
  const gaps = () => {
    window.longest = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longest = Math.max(window.longest, now - last);
      last = now;
    }, 10);
  };
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2', 1280, 900, gaps);
  await settled(page);
  let stick = 2.2;
  const file = ledgerFile('days.csv', 5000, 2010, (i) => {
    const delivered = i % 20 === 19 ? 15000 : 0;
    stick = delivered ? 2.2 : stick - 0.04;
    return `${stick.toFixed(3)},${delivered},${i ? 700 : 0}`;
  });
  await page.evaluate(() => { window.longest = 0; });
  await (await page.$('#ledger-file')).uploadFile(file);
  await page.waitForFunction(() => document.getElementById('ledger-verdict').textContent.includes('Fitted to the meters') ||
    document.getElementById('ledger-verdict').textContent.includes('cannot be fitted'), { timeout: 120000 });
  const longest = await page.evaluate(() => window.longest);
  assert.ok(longest <= 200, `the main thread stopped for ${longest} ms`);
  assert.equal(await page.$eval('#ledger-text', (e) => e.value), '');
  assert.match(await page.$eval('#ledger-loaded', (e) => e.textContent), /Loaded days\.csv: 5,000 rows after its header/);
  assert.ok(await page.$$eval('#ledger-table tbody tr', (r) => r.length) <= 62);
  await page.$eval('#ledger-box', (e) => e.scrollIntoView());
  for (const k of [8, 9]) {   // over or short, cumulative
    const [cell, box] = await page.$eval('#ledger-table thead tr', (tr, i) => [tr.cells[i].getBoundingClientRect().right,
      document.getElementById('ledger-box').getBoundingClientRect().right], k);
    assert.ok(cell <= box && cell <= 1280, `column ${k + 1} ends at ${cell} px, its box at ${box} px`);
  }
  // The rows a window at a time, as scrolled: the last day at the end.
  await page.$eval('#ledger-box', (e) => { e.scrollTop = e.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#ledger-table tbody td:first-child')].some((td) => td.textContent === '2023-09-09'));
  assert.doesNotMatch(await page.$eval('body', (e) => e.innerText), /\d\.\d{12}/);
  await page.close();
});

test('printed on Letter and on A4, no mark\'s label stands over a caption and every check bar is whole', async () => {
  const page = await open('?shape=horizontal&dims=108,156&ends=asme-fd&unit=in&step=1');
  await settled(page);
  for (const paper of ['letter', 'a4']) {
    await page.emulateMediaType('screen');
    await page.select('#paper-size', paper);
    await page.emulateMediaType('print');
    const found = await page.$$eval('.strip-column', (columns) => {
      const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const over = [];
      for (const c of columns) {
        const caption = c.querySelector('.strip-caption').getBoundingClientRect();
        for (const label of c.querySelectorAll('.tick span, .overlap span'))
          if (meets(caption, label.getBoundingClientRect())) over.push(label.textContent);
      }
      return over;
    });
    assert.deepEqual(found, [], `${paper}: labels over a caption`);
    const bars = await page.$$eval('.check', (b) => b.map((e) => {
      const s = getComputedStyle(e);
      return [s.borderTopWidth, s.borderBottomWidth, s.borderLeftWidth, s.borderRightWidth].map(parseFloat).every((w) => w > 0) &&
        e.getBoundingClientRect().top >= e.parentElement.getBoundingClientRect().top;
    }));
    assert.ok(bars.length >= 3 && bars.every(Boolean), `${paper}: ${bars}`);
  }
  await page.close();
});

test('a long ledger can be stopped, and the page answers a reading at once meanwhile', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2');
  await settled(page);
  const file = ledgerFile('long.csv', 100000, 1900, (i) => `${(1.5 + 0.5 * Math.sin(i / 30)).toFixed(3)},0,${i ? 10 : 0}`);
  await (await page.$('#ledger-file')).uploadFile(file);
  await page.waitForFunction(() => !document.getElementById('ledger-stop').hidden);
  // A reading typed while the books are worked out is answered first.
  await page.$eval('#reading', (e) => { e.value = ''; });
  await page.type('#reading', '0.8');
  const fill = await settled(page);
  const j = JSON.parse(run(['fill', 'horizontal', '2.5', '8', '--ends', 'asme-fd', '--unit', 'm', '--stick', '0.8', '--format', 'json']));
  assert.ok(fullUlps(Number(fill.percent), j.percent, 100) <= fill_ulps, `${fill.percent} vs ${j.percent}`);
  await page.waitForFunction(() => !document.getElementById('ledger-stop').hidden);
  await page.click('#ledger-stop');
  await page.waitForFunction(() => document.getElementById('ledger-verdict').textContent.startsWith('Stopped'));
  assert.equal(await page.$eval('#ledger-stop', (e) => e.hidden), true);
  await page.close();
});

test('on a phone the ledger\'s date column stays in view as its columns scroll', async () => {
  const page = await open('?shape=horizontal&dims=2.5,8&ends=asme-fd&unit=m&stick=1.2', 390, 844);
  await settled(page);
  const ledger = path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples/ledger-30-days.csv');
  await (await page.$('#ledger-file')).uploadFile(ledger);
  await page.waitForSelector('#ledger-table tbody tr');
  const [left, wide] = await page.$eval('#ledger-box', (b) => {
    b.scrollLeft = 300;
    return [b.getBoundingClientRect().left, b.scrollWidth > b.clientWidth];
  });
  assert.ok(wide, 'the worksheet is wider than a phone');
  const cell = await page.$eval('#ledger-table tbody tr:nth-child(3) td:first-child', (td) => [td.getBoundingClientRect().left, td.textContent]);
  assert.ok(Math.abs(cell[0] - left) <= 2, `the date ${cell[1]} is at ${cell[0]} px, the box at ${left} px`);
  await page.close();
});

test('nothing was fetched from anywhere but this machine', () => {
  assert.ok(requested.length > 0);
  for (const url of requested) assert.ok(url.startsWith(base) || url.startsWith('blob:'), url);
});
