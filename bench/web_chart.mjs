// The page's core under node: a 100,000-row dip chart of a sphere (fill,
// table, texts, csv and the answer's json together, as the page asks for
// it), timed over a few runs; then the page's csv of a million rows and
// the memory it takes, or only that with "csv" after the folder (a fresh
// process, as a page's worker is). Give the folder of a built site:
//   node bench/web_chart.mjs build-web/web/site [csv]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const site = path.resolve(process.argv[2] || 'build-web/web/site');
const createCore = createRequire(import.meta.url)(path.join(site, 'core.js'));
const core = await createCore({ wasmBinary: readFileSync(path.join(site, 'core.wasm')) });
const request = JSON.stringify({ shape: 'b', dims: ['1'], unit: 'cm', step: '0.00001' });
if (process.argv[3] !== 'csv') {
const times = [];
let rows = 0;
for (let k = 0; k < 5; ++k) {
  const t0 = performance.now();
  const a = JSON.parse(core.UTF8ToString(core.ccall('dipstick_answer', 'number', ['string'], [request])));
  times.push(performance.now() - t0);
  rows = a.table.rows.length;
}
times.sort((x, y) => x - y);
console.log(`sphere chart, ${rows} rows: best ${times[0].toFixed(0)} ms, median ${times[2].toFixed(0)} ms`);
}

// The page's csv of a million-row chart, made as its worker makes it: the
// table kept in the core, its csv joined from the bytes of pieces. The
// memory the process holds at the end, the core's included.
{
  const before = process.memoryUsage().rss;
  const summary = JSON.stringify({ shape: 'b', dims: ['1'], unit: 'cm', step: '0.0000010001' });
  const t0 = performance.now();
  const a = JSON.parse(core.UTF8ToString(core.ccall('dipstick_summary', 'number', ['string'], [summary])));
  let csv = new Blob([], { type: 'text/csv' });
  for (let from = 0; ; from += 65536) {
    const at = core._dipstick_csv_part(from, 65536), size = core._dipstick_size();
    if (size === 0) break;
    csv = new Blob([csv, core.HEAPU8.slice(at, at + size)], { type: 'text/csv' });
  }
  const ms = performance.now() - t0;
  global.gc?.();
  const mb = (x) => (x / 1048576).toFixed(0);
  console.log(`csv of ${a.table.count} rows: ${mb(csv.size)} MB in ${ms.toFixed(0)} ms; process ${mb(process.memoryUsage().rss)} MB ` +
    `(${mb(process.memoryUsage().rss - before)} MB more), the core's memory ${mb(core.HEAPU8.length)} MB`);
}
