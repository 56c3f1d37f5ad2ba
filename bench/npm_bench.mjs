// The npm package's fill and reading on one held tank against the C
// library's (bench/lib_bench, run here for the same tanks): the time per
// call of each and their ratio. Give the package's folder and the
// benchmark's program:
//   node bench/npm_bench.mjs build-web/web/package build/bench/lib_bench
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const pkg = path.resolve(process.argv[2] || 'build-web/web/package');
const native = path.resolve(process.argv[3] || 'build/bench/lib_bench');
const { load } = await import(pathToFileURL(path.join(pkg, 'index.mjs')));
const core = await load();

// The tanks of bench/lib_bench, in its order.
const tanks = [
  { shape: 'horizontal', dims: [2.5, 8], ends: 'asme-fd' },
  { shape: 'vertical', dims: [2.5, 4], bottom: 'asme-fd', top: 'ellipsoidal' },
  { shape: 'horizontal', dims: [2.5, 8], ends: 'asme-fd', tilt: 0.01, dip_at: 2 },
  { shape: 'a', dims: [2.5], length: 8 },
];
const c = JSON.parse(execFileSync(native, ['--benchmark_format=json'], { encoding: 'utf8' })).benchmarks;
const nsOf = (name) => c.find((b) => b.name === name).real_time;

function perCall(f) {
  let n = 0, k = 0;
  const t0 = performance.now();
  while (performance.now() - t0 < 300) {
    for (let i = 0; i < 100; ++i) {
      k = k + 0.618033988749895 >= 1 ? k + 0.618033988749895 - 1 : k + 0.618033988749895;
      f(k);
    }
    n += 100;
  }
  return ((performance.now() - t0) * 1e6) / n;
}

console.log('tank  call      npm ns     C ns   ratio');
tanks.forEach((d, i) => {
  const t = core.tank(d);
  // A fill by number, and the same reading as text (which the package
  // reads as the command line reads it).
  for (const [call, f, of] of [['fill', (k) => t.fill(t.depth * k), 'fill'],
    ['fill/text', (k) => t.fill(String(t.depth * k)), 'fill'], ['reading', (k) => t.reading(k), 'reading']]) {
    const npm = perCall(f), ns = nsOf(`${of}/${i}`);
    console.log(`${i}     ${call.padEnd(9)} ${npm.toFixed(0).padStart(8)} ${ns.toFixed(0).padStart(8)} ${(npm / ns).toFixed(2).padStart(7)}`);
  }
  t.close();
});
