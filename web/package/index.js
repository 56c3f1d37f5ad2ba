// The dipstick core in WebAssembly: tanks as the command line takes them,
// their fills and tables, every number the command line's own double.
// Nothing is fetched: the module's bytes come from this package's folder.
'use strict';

const fs = require('fs');
const path = require('path');
const createCore = require('./core.js');

class DipstickError extends Error {
  constructor(place, why) {
    super(place ? `${place}: ${why}` : why);
    this.place = place;
    this.why = why;
  }
}

async function load() {
  const core = await createCore({ wasmBinary: fs.readFileSync(path.join(__dirname, 'core.wasm')) });
  const call = (name, request) => {
    const answer = JSON.parse(core.UTF8ToString(core.ccall(name, 'number', ['string'], [JSON.stringify(request)])));
    if (!answer.ok) throw new DipstickError(answer.place, answer.why);
    return answer;
  };
  // A tank: what describes it, as the page's requests and the command
  // line's options name it ({ shape, dims, ends, left, right, tilt, ... }),
  // or a tank file's text as { tank: '...' }.
  const tank = (described) => {
    const base = { ...described };
    const first = call('dipstick_answer', base);
    return {
      description: first.tank,
      depth: first.tank.depth - first.tank.offset,
      capacity: first.tank.capacity,
      fill: (reading) => {
        const a = call('dipstick_answer', { ...base, stick: String(reading) });
        const { texts, default: _, ...values } = a.fill;
        return values;
      },
      fillByUllage: (ullage) => {
        const a = call('dipstick_answer', { ...base, ullage: String(ullage) });
        const { texts, default: _, ...values } = a.fill;
        return values;
      },
      table: (by = {}) => {
        const t = call('dipstick_answer', { ...base, ...Object.fromEntries(Object.entries(by).map(([k, v]) => [k, String(v)])) }).table;
        return { kind: t.kind, columns: t.columns, rows: t.rows, csv: t.csv };
      },
      toml: (name) => call('dipstick_describe', { ...base, ...(name ? { name } : {}) }).toml,
    };
  };
  return { tank, DipstickError };
}

module.exports = { load, DipstickError };
