// The dipstick core in WebAssembly: tanks as the command line takes them,
// their fills, readings and tables, every number the command line's own
// double. Nothing is fetched from elsewhere: under node the module's
// bytes are read from this package's folder, in a browser they come from
// beside this file.

// A refusal: its place (the request's key), why, and where the call says
// more of it, the rest of its error: a ledger's line and column, the
// dimension's index and label, the option it cannot stand with, a tank
// file's key.
export class DipstickError extends Error {
  constructor(place, why, more = {}) {
    const line = Number.isInteger(more.line) ? `${more.line}: ` : '';
    const column = typeof more.column === 'string' && more.column ? `${more.column}: ` : '';
    super(place ? `${place}: ${line}${column}${why}` : `${line}${column}${why}`);
    this.name = 'DipstickError';
    this.place = place;
    this.why = why;
    for (const k of ['line', 'column', 'dim', 'label', 'with', 'key'])
      if (more[k] !== undefined) this[k] = more[k];
  }
}

const inNode = typeof process === 'object' && !!(process.versions && process.versions.node);

// What json can carry of a request's values as they were given: a text, a
// finite number, a list of those, or nothing (null or undefined: absent).
// NaN and the infinities, which json would turn into null and the core
// take as absent, and anything else are refused at their key.
function carried(request) {
  const one = (key, v) => {
    if (typeof v === 'number' && !Number.isFinite(v)) throw new DipstickError(key, `'${v}' is not a number`);
    if (typeof v !== 'number' && typeof v !== 'string') throw new DipstickError(key, 'must be a number or a text');
  };
  for (const [key, v] of Object.entries(request)) {
    if (v === undefined || v === null) continue;
    if (Array.isArray(v)) v.forEach((x) => one(key, x));
    else one(key, v);
  }
  return request;
}

async function createCore() {
  if (inNode) {
    const { createRequire } = await import('node:module');
    const require = createRequire(import.meta.url);
    const create = require('./core.js');
    return create({ wasmBinary: require('fs').readFileSync(new URL('./core.wasm', import.meta.url)) });
  }
  const { default: create } = await import('./es/core.mjs');
  return create();
}

// A row's object from its columns' doubles at v[p...]: made once per tank
// as one literal of the core's column names (plain lower-case words, so
// the literal is theirs alone), which the engine makes at the speed of a
// literal; where a page's policy forbids making code, column by column.
function rowMaker(columns) {
  if (columns.every((c) => /^[a-z_]+$/.test(c))) {
    try {
      return new Function('v', 'p', `return { ${columns.map((c, i) => `${c}: v[p + ${i}]`).join(', ')} };`);
    } catch {
      // made below
    }
  }
  return (v, p) => {
    const row = {};
    columns.forEach((c, i) => { row[c] = v[p + i]; });
    return row;
  };
}

export async function load() {
  const core = await createCore();
  // Texts go to the core through its heap, not its stack: any size is
  // read or refused, and the core stays whole after either.
  const texts = (list, f) => {
    const at = [];
    try {
      for (const t of list) {
        const size = core.lengthBytesUTF8(t) + 1, p = core._malloc(size);
        if (!p) throw new DipstickError('', 'the request is too large for the core');
        at.push(p);
        core.stringToUTF8(t, p, size);
      }
      return f(...at);
    } finally {
      for (const p of at) core._free(p);
    }
  };
  const answer = (json) => {
    const a = JSON.parse(core.UTF8ToString(json));
    if (a.error) throw new DipstickError(a.error.place, a.error.why, a.error);
    return a;
  };
  const call = (name, request) => texts([JSON.stringify(carried(request))], (p) => answer(core[`_${name}`](p)));
  // The one call: a request ({ command, the tank, the command's options,
  // ledger or chart }) and the command line's json answer to it.
  const request = (asked) => texts([JSON.stringify(carried(asked))], (p) => {
    const a = JSON.parse(core.UTF8ToString(core._dipstick_call(p)));
    if (a.error) throw new DipstickError(a.error.place, a.error.why, a.error);
    return a;
  });
  // What a held tank's JavaScript object no longer reaches is closed.
  const closing = typeof FinalizationRegistry === 'function'
    ? new FinalizationRegistry((handle) => core._dipstick_close(handle)) : null;
  const values = ({ ok, ...rest }) => rest;

  // A tank: what describes it, as the page's requests and the command
  // line's options name it ({ shape, dims, ends, left, right, tilt, ... },
  // texts or numbers), or a tank file's text as { tank: '...' }. It is
  // judged once and held in the core for its readings.
  const tank = (described) => {
    const base = { ...described };
    const opened = call('dipstick_open', base);
    const handle = opened.handle;
    let open = true;
    const live = () => {
      if (!open) throw new DipstickError('', 'the tank was closed');
      return handle;
    };
    const fillAt = (stick, ullage) =>
      values(texts([stick, ullage], (s, u) => answer(core._dipstick_fill_at(live(), s, u))));
    // A reading given as a number goes by number, and its row's values come
    // back in the core's memory, a double a column: no text either way.
    const rowOf = rowMaker(opened.columns);
    const fillNumber = (reading) => {
      const at = core._dipstick_fill_number(live(), reading);
      if (!at) return fillAt(String(reading), '');   // refused: its text says why
      return rowOf(core.HEAPF64, at >> 3);
    };
    const t = {
      description: opened.tank,
      depth: opened.tank.depth - opened.tank.offset,
      capacity: opened.tank.capacity,
      fill: (reading) => (typeof reading === 'number' ? fillNumber(reading) : fillAt(String(reading), '')),
      fillByUllage: (ullage) => fillAt('', String(ullage)),
      reading: (fraction) => {
        // A fraction is a number: true, '0x1', null or [] is none (the
        // core would read them as 1 or 0).
        if (typeof fraction !== 'number') throw new DipstickError('', `the fraction must be a number, not ${JSON.stringify(fraction) ?? String(fraction)}`);
        const h = core._dipstick_reading_of(live(), fraction);   // numbers alone: no ccall needed
        if (Number.isNaN(h)) throw new DipstickError('', `the fraction must lie between 0 and 1, not ${fraction}`);
        return h;
      },
      table: (by = {}) => {
        const x = call('dipstick_table', { ...base, ...by }).table;
        return { kind: x.kind, columns: x.columns, rows: x.rows, csv: x.csv };
      },
      toml: (name) => call('dipstick_describe', { ...base, ...(name ? { name } : {}) }).toml,
      // The books, each the one call's answer for this tank, as the
      // command line's json gives it: a delivery checked by its dips
      // ({ before, after, ticket, volumes, and the product's options for
      // its net volume }); a ledger's worksheet from its csv text
      // ({ volumes, rule, water_limit, and the product's options }); the
      // leak rate its days show ({ detect, ... }); the tank fitted to its
      // meters ({ free, ... }), with the fitted tank's file.
      delivery: (asked) => request({ ...base, ...asked, command: 'delivery' }),
      ledger: (csv, asked = {}) => request({ ...base, ...asked, command: 'ledger', ledger: String(csv) }),
      leak: (csv, asked = {}) => request({ ...base, ...asked, command: 'leak', ledger: String(csv) }),
      fit: (csv, asked = {}) => request({ ...base, ...asked, command: 'fit', ledger: String(csv) }),
      close: () => {
        if (!open) return;
        open = false;
        if (closing) closing.unregister(t);
        core._dipstick_close(handle);
      },
    };
    if (closing) closing.register(t, handle, t);
    return t;
  };
  // A product's correction to its base temperature ({ temperature,
  // density or api or alpha, product, base, tables }), and a volume so
  // corrected: the volume times the rounded factor.
  const correction = (product) => values(call('dipstick_correction_of', product));
  const netVolume = (volume, product) => Number(volume) * correction(product).ctl;
  return { tank, call: request, correction, netVolume, DipstickError };
}
