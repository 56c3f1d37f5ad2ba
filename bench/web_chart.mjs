// The page's core under node: a 100,000-row dip chart of a sphere (fill,
// table, texts, csv and the answer's json together, as the page asks for
// it), timed over a few runs. Give the folder of a built site:
//   node bench/web_chart.mjs build-web/web/site
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const site = path.resolve(process.argv[2] || 'build-web/web/site');
const createCore = createRequire(import.meta.url)(path.join(site, 'core.js'));
const core = await createCore({ wasmBinary: readFileSync(path.join(site, 'core.wasm')) });
const request = JSON.stringify({ shape: 'b', dims: ['1'], unit: 'cm', step: '0.00001' });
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
