// The page: reads the form, asks the core, and draws what it answers.
// Every number shown comes from the core (core.js, the C++ geometry and
// calibration in WebAssembly, in a worker: client.js); this module only
// arranges them, with the page's elements (dom.js) and the tanks saved in
// this browser (saved.js).
import { connect } from './client.js';
import { $, make, measured, svg } from './dom.js';
import { savedTanks } from './saved.js';

(async function main() {
  const core = connect();
  const send = core.send;
  const catalogue = await send({ kind: 'catalogue' });
  // Kept for use offline, where the browser can.
  if ('serviceWorker' in navigator && window.isSecureContext) navigator.serviceWorker.register('sw.js').catch(() => {});

  // ---- The form -------------------------------------------------------

  // The list names each shape briefly; its full name stands below it.
  const about = (s) => s.about;
  for (const s of catalogue.shapes)
    $('shape').append(make('option', { value: s.name, textContent: s.letter ? `${s.letter.toUpperCase()}: ${s.name}` : s.name }));
  for (const u of catalogue.units) $('unit').append(make('option', { value: u.name, textContent: u.name }));
  for (const p of catalogue.presets) $('preset').append(make('option', { value: p.name, textContent: `${p.name}: ${p.what}` }));
  for (const h of catalogue.heads)
    $('head-forms').append(make('option', { value: h.name, textContent: `${h.name}${h.args}: ${h.about}` }));

  // Each option's box, from its row of the core's table: a labelled box
  // whose id is the option's key, with the tank, the reading or the table;
  // a table option is also a choice of the kind of table, the first one
  // chosen, each box holding its first value.
  for (const o of catalogue.options) {
    if (!o.box) continue;
    const table = o.box === 'table';
    const input = make('input', { id: o.key, inputMode: o.length || table ? 'decimal' : 'text', placeholder: o.hint });
    const row = make('label', { className: 'row', id: `${o.key}-row` }, table ? '' : `${o.label} `, input);
    if (table) {
      input.setAttribute('aria-label', o.label);
      const first = !$('table-choices').children.length;
      row.hidden = !first;
      $('table-choices').append(make('label', {}, make('input', { type: 'radio', name: 'by', value: o.key, checked: first }), ` ${o.label}`));
    }
    $(`${o.box}-boxes`).append(row);
  }
  const tables = catalogue.options.filter((o) => o.box === 'table').map((o) => o.key);

  // On a desktop the tank's boxes and the saved tanks are open beside the
  // answer; on a phone they are a line each above and below it, opened
  // when wanted.
  if (window.matchMedia('(min-width: 56rem)').matches) for (const id of ['tank-set', 'saved-set']) $(id).open = true;
  // A group of optional boxes is open when one of them holds something.
  const openGiven = () => {
    for (const d of document.querySelectorAll('details.more'))
      if ([...d.querySelectorAll('input')].some((i) => i.value.trim())) d.open = true;
  };

  const shapeOf = (typed) => {
    const t = String(typed || '').toLowerCase();
    return catalogue.shapes.find((s) => s.name === t || (s.letter && s.letter === t)) || catalogue.shapes[0];
  };
  const current = () => shapeOf($('shape').value);

  // The dimension boxes and head boxes of the chosen shape, each default
  // shown in its empty box; one box for both heads, and one for each end
  // that differs.
  function layout(shape, dims = [], heads = {}) {
    $('dims').replaceChildren(
      ...shape.dims.map((d, i) =>
        make('label', { className: 'row' }, d.label,
          make('input', { id: `dim${i}`, inputMode: 'decimal', value: dims[i] !== undefined ? dims[i] : '', placeholder: String(d.default) }))));
    const both = heads.ends || '';
    $('heads').replaceChildren(...(shape.ends.length ? [
      make('label', { className: 'row' }, 'Both heads', make('input', { id: 'head-ends', value: both, placeholder: 'flat' })),
      ...shape.ends.map((place) =>
        make('label', { className: 'row' }, `${place[0].toUpperCase()}${place.slice(1)} head, if it differs`,
          make('input', { id: `head-${place}`, value: heads[place] || '', placeholder: 'as both' })))] : []));
    for (const id of ['ends', ...shape.ends]) if ($(`head-${id}`)) $(`head-${id}`).setAttribute('list', 'head-forms');
    for (const o of catalogue.options) if (o.box && o.box !== 'table') $(`${o.key}-row`).hidden = !applies(o, shape);
    $('shape-about').textContent = about(shape);
    $('chart-row').hidden = !shape.charted;
    $('chart-file-row').hidden = !shape.charted;
  }

  // The core's table of options: what each applies to, and which the
  // form holds in a box of the option's own key (length, width, tilt, ...).
  const applies = (o, shape) => o.shapes.includes(shape.name);
  const boxes = catalogue.options.filter((o) => o.addressed && o.box && !['table', 'delivery', 'ledger'].includes(o.box));
  const delivery = catalogue.options.filter((o) => o.box === 'delivery').map((o) => o.key);
  const ledgerKeys = catalogue.options.filter((o) => o.box === 'ledger').map((o) => o.key);
  const headKeys = [...catalogue.options.filter((o) => o.applies === 'heads').map((o) => o.key), ...catalogue.places];

  // What the address asked, as it asked it, until something is typed: the
  // core judges it whole, so that the page refuses what the command line
  // refuses (a stick with an ullage, a tilt on a standing tank).
  let addressed = null;
  let unitBefore = '';   // the unit the lengths in the form are typed in

  const by = () => document.querySelector('input[name="by"]:checked').value;
  const from = () => document.querySelector('input[name="from"]:checked').value;

  // What was typed, in the command line's words: the request for the core
  // and the page's address alike.
  function typed() {
    if (addressed) return addressed;
    const shape = current();
    // The dimensions up to the last one typed, a box left empty before it
    // taking its default.
    const dims = shape.dims.map((_, i) => $(`dim${i}`).value.trim());
    while (dims.length && !dims[dims.length - 1]) dims.pop();
    const r = { shape: shape.name, dims: dims.map((d, i) => d || String(shape.dims[i].default)) };
    // Both heads, each end its own where it differs.
    if (shape.ends.length) {
      const both = $('head-ends').value.trim(), own = shape.ends.map((p) => $(`head-${p}`).value.trim());
      if (own.every((h) => !h)) {
        if (both) r.ends = both;
      } else {
        shape.ends.forEach((p, i) => { if (own[i] || both) r[p] = own[i] || both; });
      }
    }
    for (const o of boxes) if (applies(o, shape) && $(o.key).value.trim()) r[o.key] = $(o.key).value.trim();
    if (shape.charted && $('maker-chart').value.trim()) r.chart = $('maker-chart').value.trim();
    if ($('unit').value) r.unit = $('unit').value;
    if ($('reading').value.trim()) r[from()] = $('reading').value.trim();
    r[by()] = $(by()).value.trim() || $(by()).placeholder;
    return r;
  }

  function address(r) {
    const q = new URLSearchParams();
    for (const [k, v] of Object.entries(r)) if (k !== 'chart') q.set(k, Array.isArray(v) ? v.join(',') : v);
    return `?${q.toString().replace(/%2C/g, ',').replace(/%3A/g, ':')}`;
  }

  // An address's parameters the page cannot use, each named in a notice;
  // the address itself is left as it was until something is typed.
  const known = [...catalogue.options.filter((o) => o.addressed).map((o) => o.key), ...catalogue.places];
  const unusable = [];

  // The form from an address such as ?shape=i&dims=100,1000,800&stick=37.5
  function restore(q) {
    addressed = {};
    for (const [k, v] of q.entries()) if (known.includes(k)) addressed[k] = k === 'dims' ? v.split(',') : v;
    for (const k of q.keys()) if (!known.includes(k)) unusable.push(`${k}: not a setting of this page`);
    const typedShape = q.get('shape');
    const found = typedShape !== null && catalogue.shapes.find((s) =>
      s.name === typedShape.toLowerCase() || (s.letter && s.letter === typedShape.toLowerCase()));
    if (typedShape !== null && !found) unusable.push(`shape=${typedShape}: no such shape`);
    const shape = found || shapeOf(null);
    $('shape').value = shape.name;
    const heads = {};
    for (const k of headKeys) if (q.has(k)) heads[k] = q.get(k);
    const dims = q.has('dims') ? q.get('dims').split(',') : [];
    if (dims.length > shape.dims.length)
      unusable.push(`dims=${q.get('dims')}: a ${shape.name} has ${shape.dims.length} dimension${shape.dims.length === 1 ? '' : 's'}`);
    layout(shape, dims, heads);
    if (q.has('unit')) {
      const unit = q.get('unit').toLowerCase();
      if (catalogue.units.some((u) => u.name === unit)) $('unit').value = unit;
      else unusable.push(`unit=${q.get('unit')}: no such unit`);
    }
    for (const o of boxes) $(o.key).value = q.get(o.key) || '';
    const reading = q.has('ullage') ? 'ullage' : 'stick';
    document.querySelector(`input[name="from"][value="${reading}"]`).checked = true;
    $('reading').value = q.get(reading) || '';
    const table = [...tables].reverse().find((k) => q.has(k)) || tables[0];
    document.querySelector(`input[name="by"][value="${table}"]`).checked = true;
    for (const k of tables) $(k).value = '';
    if (q.has(table)) $(table).value = q.get(table);
    unitBefore = $('unit').value;
    openGiven();
    // An address with nothing the page uses (a first visit) leaves the form
    // to speak: the first shape at its defaults, ready for a reading.
    if (!Object.keys(addressed).length) addressed = null;
    else if (!addressed.shape) addressed.shape = shape.name;
  }

  // ---- What the core answers ------------------------------------------

  const cubic = (unit) => (unit ? `${unit}³` : 'cubic units');

  function showFill(a) {
    const f = a.fill, t = f.texts, unit = a.tank.unit;
    const box = $('fill');
    box.dataset.percent = String(f.percent);
    box.dataset.stick = String(f.stick);
    for (const k of ['volume', 'litres', 'us_gallons']) {
      const key = k === 'us_gallons' ? 'usGallons' : k;
      if (f[k] !== undefined) box.dataset[key] = String(f[k]);
      else delete box.dataset[key];
    }
    const words = { volume: (v) => `${v} ${cubic(unit)}`, litres: (v) => `${v} litres`, us_gallons: (v) => `${v} US gallons` };
    const amounts = (x) => a.tank.amounts.filter((k) => x[k]).map((k) => words[k](x[k])).join(' · ');
    const c = a.tank.capacity_texts;
    $('capacity').textContent = c ? `Capacity: ${amounts(c)}` : '';
    // The tank as the command line words what it understood; a tank
    // without heads by its shape, its dimensions and its length.
    $('understood').textContent = a.tank.understood || a.tank.summary || '';
    // No reading typed, none in the address: the tank, and no fill.
    box.dataset.read = f.default ? 'no' : 'yes';
    for (const id of ['percent-line', 'amounts', 'space', 'books']) $(id).hidden = f.default;
    $('no-reading').hidden = !f.default;
    $('reading').placeholder = f.default ? `0 to ${a.tank.depth_text}` : '';
    if (f.default) return;
    $('percent').textContent = `${t.percent} %`;
    const length = unit ? ` ${unit}` : '';
    const at = `at a stick of ${t.stick}${length}`;
    if (t.volume) {
      $('amounts').textContent = `${amounts(t)}, ${at}`;
      $('space').textContent = `Space left: ${t.space_percent} %, ${amounts(t.space)}`;
    } else {
      $('amounts').textContent = `${at}${current().solid ? '' : '; give the length along the axis for volumes'}`;
      $('space').textContent = `Space left: ${t.space_percent} %`;
    }
    // The product's: water off, its net volume at the base temperature, its mass.
    const b = t.books;
    $('books').hidden = !b;
    $('books').replaceChildren(...(b ? [
      b.water && make('p', { textContent: `Water: ${b.water}` }),
      make('p', { textContent: `Product: ${b.product}` }),
      b.net && make('p', { textContent: `Net volume at ${b.base}: ${b.net} (correction ${b.ctl}, ${b.basis})` }),
      b.mass && make('p', { textContent: `Mass: ${b.mass} kg` })].filter(Boolean) : []));
  }

  // Fill against stick length, the reading marked. The margins are made
  // from the labels' own measured size, so that every label stands inside
  // the plot at any width.
  function showPlot(a) {
    const plot = $('plot');
    plot.replaceChildren();
    const depth = a.tank.depth;
    const raw = depth / 5, ten = 10 ** Math.floor(Math.log10(raw));
    const stepOf = [1, 2, 5, 10].map((m) => m * ten).find((v) => v >= raw) || raw;
    const ticks = [];
    for (let k = 0; k * stepOf <= depth * (1 + 1e-9); k++) ticks.push(k * stepOf);
    const tickText = (v) => String(Number(v.toPrecision(6)));
    const measure = (text) => measured(plot, text);
    const high = measure('100 %'), line = high.height || 18;
    const lastTick = measure(tickText(ticks[ticks.length - 1]));
    const W = 420, L = Math.ceil(high.width) + 12, R = Math.ceil(lastTick.width / 2) + 4, T = Math.ceil(line / 2) + 2;
    const B = Math.ceil(2 * line) + 14, H = 270;
    plot.setAttribute('viewBox', `0 0 ${W} ${H}`);
    const x = (s) => L + (s / depth) * (W - L - R), y = (p) => T + (1 - p / 100) * (H - T - B);
    for (const p of [0, 25, 50, 75, 100]) {
      plot.append(svg('line', { class: 'grid', x1: L, x2: W - R, y1: y(p), y2: y(p) }));
      const label = svg('text', { x: L - 6, y: y(p), 'text-anchor': 'end', 'dominant-baseline': 'middle' });
      label.textContent = `${p} %`;
      plot.append(label);
    }
    plot.append(svg('line', { class: 'axis', x1: L, x2: W - R, y1: y(0), y2: y(0) }));
    plot.append(svg('line', { class: 'axis', x1: L, x2: L, y1: y(0), y2: y(100) }));
    // Round-number ticks along the stick: steps of 1, 2 or 5 times a
    // power of ten, about five of them.
    ticks.forEach((s, k) => {
      plot.append(svg('line', { class: 'axis', x1: x(s), x2: x(s), y1: y(0), y2: y(0) + 5 }));
      const label = svg('text', { x: x(s), y: y(0) + 7 + line * 0.8, 'text-anchor': k === 0 ? 'start' : 'middle' });
      label.textContent = tickText(s);
      plot.append(label);
    });
    const caption = svg('text', { x: (L + W - R) / 2, y: H - 6, 'text-anchor': 'middle' });
    caption.textContent = a.tank.unit ? `wetted stick length (${a.tank.unit})` : 'wetted stick length';
    plot.append(caption);
    plot.append(svg('polyline', { class: 'curve', points: a.plot.map(([s, p]) => `${x(s)},${y(p)}`).join(' ') }));
    if (!a.fill.default) plot.append(svg('circle', { class: 'mark', cx: x(a.fill.stick), cy: y(a.fill.percent), r: 5 }));
  }

  const heading = { percent: 'percent', stick: 'stick', ullage: 'ullage', volume: 'volume', litres: 'litres', us_gallons: 'US gallons' };
  let unitShown = '';

  const columnName = (c) => (unitShown && (c === 'stick' || c === 'ullage') ? `${heading[c]} (${unitShown})`
    : unitShown && c === 'volume' ? `volume (${unitShown}³)` : heading[c]);

  // Rows into a table body: their texts, and their values for the tests.
  function rowsOf(t, rows, texts, asked = []) {
    const si = t.columns.indexOf('stick'), pi = t.columns.indexOf('percent');
    return rows.map((row, k) => {
      const tr = make('tr', {}, ...texts[k].map((text, i) => make('td', { textContent: text, className: `c-${t.columns[i]}` })));
      if (asked[k]) {   // no reading reaches the percentage this row asked
        tr.classList.add('unreached');
        tr.title = `not reached: ${asked[k]} % asked`;
      }
      tr.dataset.stick = String(row[si]);
      tr.dataset.percent = String(row[pi]);
      return tr;
    });
  }

  function fillTable(table, t, rows, texts, asked = []) {
    table.tHead.replaceChildren(make('tr', {}, ...t.columns.map((c) => make('th', { textContent: columnName(c), className: `c-${c}` }))));
    table.tBodies[0].replaceChildren(...rowsOf(t, rows, texts, asked));
    table.classList.toggle('has-litres', t.columns.includes('litres'));
  }

  // A long table is in the page a window at a time: the rows in view and
  // a few around them, between two spacers as tall as the rest.
  const rowHeight = 28, windowRows = 60;
  const spacer = (n) => {
    const tr = make('tr', { className: 'spacer' });
    tr.style.height = `${n * rowHeight}px`;
    return tr;
  };
  let shown = null, drawn = -1, generation = 0;
  async function drawWindow() {
    if (!shown) return;
    const t = shown.table, box = $('chart-box');
    const first = Math.max(0, Math.floor(box.scrollTop / rowHeight) - 10);
    if (first === drawn) return;
    drawn = first;
    const mine = generation;
    const w = await send({ kind: 'rows', from: first, count: windowRows });
    if (mine !== generation) return;
    if (!w || !w.rows) return failure(w);
    const rows = rowsOf(t, w.rows, w.texts, w.asked);
    $('chart').tBodies[0].replaceChildren(spacer(first), ...rows, spacer(Math.max(0, t.count - first - rows.length)));
  }

  const whole = 5000;   // a table this long is kept whole here, for print and csv at once
  let csvUrl = null, all = null;
  async function showTable(a) {
    unitShown = a.tank.unit || '';
    shown = a;
    drawn = -1;
    all = null;
    const t = a.table;
    $('chart').tHead.replaceChildren(make('tr', {}, ...t.columns.map((c) => make('th', { textContent: columnName(c), className: `c-${c}` }))));
    $('chart').classList.toggle('has-litres', t.columns.includes('litres'));
    $('chart-box').scrollTop = 0;
    if (csvUrl) URL.revokeObjectURL(csvUrl);
    csvUrl = null;
    $('csv').removeAttribute('href');
    $('csv').download = `dipstick-${a.tank.shape}.csv`;
    $('rows-count').textContent = `${t.count} rows`;
    if (t.count <= whole) {
      const mine = generation;
      all = await send({ kind: 'rows', from: 0, count: t.count });
      if (mine !== generation) return;
      if (!all || !all.rows) return failure(all);
      fillTable($('chart'), t, all.rows, all.texts, all.asked);
      await makeCsv();
    } else {
      await drawWindow();
    }
  }

  async function makeCsv() {
    const mine = generation;
    const blob = await send({ kind: 'csv' });
    if (mine !== generation) return;
    if (!(blob instanceof Blob)) return failure(blob);
    if (csvUrl) URL.revokeObjectURL(csvUrl);
    csvUrl = URL.createObjectURL(blob);
    $('csv').href = csvUrl;
  }

  // ---- Paper: the chart as a titled table, and the stick at true size -

  // Physical units for a stick: metric units print in millimetres,
  // imperial ones in inches.
  const paperUnit = Object.fromEntries(catalogue.units.map((u) => [u.name, [u.paper, u.on_paper]]));
  const words = (unit) => (catalogue.units.find((u) => u.name === unit) || { words: unit }).words;
  // A volume on paper as a person writes it: 1,500 L.
  const plain = (v) => Number(v).toLocaleString('en-US', { maximumFractionDigits: 1 });
  // The sheet: A4 or US Letter, and the strips' length that fits on it
  // with its check bar and captions, in millimetres and inches.
  const sheets = { a4: { size: 'A4', mm: 240, in: 9.5 }, letter: { size: 'letter', mm: 220, in: 8.5 } };
  const paper = () => sheets[$('paper-size').value] || sheets.a4;
  function pageSize() {
    $('page-size').textContent = `@page { size: ${paper().size}; margin: 12mm; }`;
  }

  function describe(a) {
    const t = a.tank;
    const dims = t.dims.map((d) => `${d.label.toLowerCase()} ${d.value}`).join(', ');
    const heads = t.heads.map((h) => `${h.place} head ${h.head}`).join(', ');
    return [`${current().menu || t.shape}`, dims, heads, t.unit ? `in ${words(t.unit)}` : 'in the unit typed']
      .filter(Boolean).join('; ');
  }

  // The print view, built when it is to be printed: its table as far as
  // it is kept here, and the stick from the same rows.
  function showPaper(a) {
    if (!all) {
      $('paper-title').textContent = `A chart of ${a.table.count} rows: print it from its csv`;
      $('paper-tank').textContent = describe(a);
      $('paper-chart').tBodies[0].replaceChildren();
      $('stick').replaceChildren();
      return;
    }
    const rows = all.rows, texts = all.texts;
    const kind = a.table.kind === 'step' ? 'Dip chart' : a.table.kind === 'volume' ? 'Marks by volume' : 'Calibration table';
    $('paper-title').textContent = `${kind}: ${a.tank.shape} tank`;
    $('paper-tank').textContent = describe(a);
    fillTable($('paper-chart'), a.table, rows, texts);
    const stick = $('stick');
    stick.replaceChildren();
    const [phys, per] = paperUnit[a.tank.unit] || ['mm', 0];
    const metric = phys === 'mm';
    const check = (first) => {
      const bar = make('div', { className: 'check', textContent: metric ? '100 mm: check the print scale' : '4 in: check the print scale' });
      if (first) bar.id = 'check';
      bar.style.width = metric ? '100mm' : '4in';
      return bar;
    };
    if (!per) {
      stick.append(check(true), make('p', { textContent: 'Choose a unit to print a stick at true size.' }));
      return;
    }
    const long = metric ? paper().mm : paper().in, overlap = metric ? 10 : 0.4, across = 4, most = 24;
    const total = (a.tank.depth - a.tank.offset) * per;
    const strips = Math.max(1, Math.ceil((total - overlap) / (long - overlap)));
    if (strips > most) {
      stick.append(check(true), make('p', { className: 'too-long',
        textContent: `The stick would take ${strips} strips of ${long} ${phys}: print the chart alone, or give the lengths in a larger unit.` }));
      return;
    }
    // Each mark by its percentage, and by litres or US gallons where the
    // chart gives them.
    const si = a.table.columns.indexOf('stick'), li = a.table.columns.indexOf('litres'), gi = a.table.columns.indexOf('us_gallons');
    const amount = (row) => (gi >= 0 ? ` · ${plain(row[gi])} gal` : li >= 0 ? ` · ${plain(row[li])} L` : '');
    const marks = rows.map((row, k) => {
      const t = texts[k];
      const label = a.table.kind !== 'percent' ? `${t[0]}: ${t[1]} %${amount(row)}` : `${t[0]} %`;
      return [row[si] * per, label];
    });
    // The stick's own lengths as a person writes them: 27.3, not 27.299999999999997.
    const length = (x) => String(Number((x / per).toFixed(6)));
    let sheet = null;
    for (let k = 0; k < strips; k++) {
      if (k % across === 0) {
        sheet = make('div', { className: 'sheet' }, check(k === 0));
        sheet.append(make('div', { className: 'strips' }));
        stick.append(sheet);
      }
      const start = k * (long - overlap), height = Math.min(long, total - start);
      const strip = make('div', { className: 'strip' });
      strip.style.height = `${height}${phys}`;
      // A ruler along the strip: millimetres, or eighths of an inch, from
      // the stick's foot, numbered at every centimetre or inch.
      const unitTick = metric ? 1 : 0.125, perNumber = metric ? 10 : 8;
      for (let m = Math.ceil(start / unitTick - 1e-9); m * unitTick <= start + height + 1e-9; m++) {
        const at = m * unitTick - start, whole = m % perNumber === 0, half = m % (perNumber / 2) === 0;
        const r = make('div', { className: whole ? 'rule long' : half ? 'rule half' : 'rule' });
        r.style.bottom = `${at}${phys}`;
        strip.append(r);
        if (whole && m > 0) {
          const number = make('span', { className: 'rule-number', textContent: String(m / perNumber) });
          number.style.bottom = `${at}${phys}`;
          strip.append(number);
        }
      }
      // Where neighbouring strips overlap: this one's foot lies over the
      // top of the one before.
      const band = (where, text) => {
        const b = make('div', { className: 'overlap' }, make('span', { textContent: text }));
        b.style[where] = '0';
        b.style.height = `${overlap}${phys}`;
        strip.append(b);
      };
      if (k > 0) band('bottom', 'overlap');
      if (k + 1 < strips) band('top', 'overlap');
      for (const [at, label] of marks) {
        if (at < start - 1e-9 || at > start + height + 1e-9) continue;
        const tick = make('div', { className: 'tick' }, make('span', { textContent: label }));
        tick.style.bottom = `${at - start}${phys}`;
        strip.append(tick);
      }
      const caption = make('p', { className: 'strip-caption',
        textContent: `Strip ${k + 1} of ${strips}: ${length(start)} to ${length(start + height)} ${words(a.tank.unit)}, foot at the bottom${metric ? '; ruler in centimetres' : '; ruler in inches'}` });
      sheet.lastChild.append(make('div', { className: 'strip-column' }, caption, strip));
    }
  }

  // ---- Putting it together --------------------------------------------

  // What the core could not answer, said where its refusals are said.
  function failure(a) {
    $('error').hidden = false;
    $('error').textContent = a && a.why ? a.why : 'the core gave no answer';
    document.body.dataset.state = 'refused';
  }

  // A refusal: the message beside what it names, and no result of other
  // input left on show. A number typed with a comma gets the hint.
  function showError(a, r) {
    $('error').hidden = false;
    const typedValue = String((a.place === 'dims' ? (r.dims || []).find((d) => /,/.test(d)) : r[a.place]) || '');
    const comma = /^[-+]?\d*,\d+$/.test(typedValue) ? ` (use a point: ${typedValue.replace(',', '.')})` : '';
    $('error').textContent = a.why + comma;
    for (const id of ['result', 'charts']) $(id).hidden = true;
    // Each option's box has the option's key; the rest are named here.
    const ids = { dims: current().dims.map((_, i) => `dim${i}`), stick: ['reading'], ullage: ['reading'],
      ends: ['head-ends'], chart: ['maker-chart'] };
    for (const o of catalogue.options) if (!ids[o.key] && $(o.key)) ids[o.key] = [o.key];
    for (const p of current().ends) ids[p] = [`head-${p}`];
    // Every refused field at once, each message beside its field.
    for (const e of document.querySelectorAll('.field-error')) e.remove();
    for (const one of a.all || [{ place: a.place, why: a.why }]) {
      const field = one.place === 'dims' && one.dim !== undefined ? [`dim${one.dim}`] : ids[one.place] || [];
      for (const id of field) {
        $(id).setAttribute('aria-invalid', 'true');
        for (let d = $(id).closest('details'); d; d = d.parentElement.closest('details')) d.open = true;
        const said = make('span', { className: 'field-error', textContent: one.why });
        $(id).closest('label').append(said);
      }
    }
    for (const id of ids[a.place] || []) $(id).setAttribute('aria-invalid', 'true');
  }

  // What the worker is computing is not wanted any more: it is ended, every
  // request waiting on it answered with nothing, and a fresh one started.
  let computing = false, booksBusy = false;
  function interrupt() {
    ++generation;
    if (!computing && !booksBusy) return;
    booksBusy = false;
    core.restart();
    computing = false;
  }

  async function update() {
    for (const e of document.querySelectorAll('[aria-invalid]')) e.removeAttribute('aria-invalid');
    for (const e of document.querySelectorAll('.field-error')) e.remove();
    for (const k of tables) $(`${k}-row`).hidden = by() !== k;
    $('notice').hidden = unusable.length === 0;
    $('notice').textContent = unusable.length ? `Not used from the address: ${unusable.join('; ')}` : '';
    const r = typed();
    if (unusable.length) {   // nothing is shown for an address the page cannot follow
      document.body.dataset.state = 'refused';
      $('error').hidden = true;
      for (const id of ['result', 'charts']) $(id).hidden = true;
      return;
    }
    history.replaceState(null, '', address(r));
    interrupt();   // the answer to older input is not wanted
    const mine = generation;
    computing = true;
    document.body.dataset.state = 'computing';
    $('progress').hidden = false;
    const a = await send({ kind: 'summary', request: r });
    if (mine !== generation || !a) return;
    computing = false;
    $('progress').hidden = true;
    if (!a.ok) {
      document.body.dataset.state = 'refused';
      showError(a, r);
      return;
    }
    $('error').hidden = true;
    for (const id of ['result', 'charts']) $(id).hidden = false;
    showFill(a);
    showPlot(a);
    await showTable(a);
    if (mine !== generation) return;
    showPaper(a);
    document.body.dataset.state = 'answered';
    await showBooks();
  }

  // ---- The books: a delivery checked, and the daily ledger -------------

  let ledgerUrl = null, loaded = null, stopped = false;
  async function showBooks() {
    const mine = generation;
    const r = typed();
    const own = (keys) => Object.fromEntries(keys.map((k) => [k, $(k).value.trim()]).filter(([, v]) => v));
    const d = own(delivery), l = own(ledgerKeys);
    if (d[delivery[0]] && d[delivery[1]]) {
      const a = await send({ kind: 'books', request: { request: { ...r, ...d, ...l } } });
      if (mine !== generation || !a) return;
      $('delivery-result').textContent = a.ok ? a.text : a.why;
    } else {
      $('delivery-result').textContent = '';
    }
    const typedLedger = $('ledger-text').value, text = typedLedger.trim() ? typedLedger : loaded ? loaded.text : '';
    for (const id of ['ledger-plot', 'ledger-box', 'ledger-csv']) $(id).hidden = true;
    if (!text.trim()) {
      $('ledger-verdict').replaceChildren();
      return;
    }
    if (stopped) {
      $('ledger-verdict').replaceChildren(make('p', { textContent: 'Stopped: change the ledger or its options to work it out again.' }));
      return;
    }
    // Books in the worker are abandoned, as a table is, by newer input: a
    // reading typed meanwhile is answered at once, the books again after.
    $('ledger-stop').hidden = false;
    booksBusy = true;
    try {
      await ledgerBooks(mine, r, l, text);
    } finally {
      if (mine === generation) {
        $('ledger-stop').hidden = true;
        booksBusy = false;
      }
    }
  }

  async function ledgerBooks(mine, r, l, text) {
    // The worksheet first; then, each its own request to the worker, the
    // leak rate and the tank fitted to the meters, a line saying which is
    // being worked out meanwhile.
    const asked = { request: { ...r, ...l }, ledger: text };
    $('ledger-verdict').replaceChildren(make('p', { className: 'working', textContent: 'Working out the worksheet…' }));
    const g = await send({ kind: 'books', request: asked });
    if (mine !== generation || !g) return;
    if (!g.ok) {
      $('ledger-verdict').replaceChildren(make('p', { className: 'fail', textContent: g.why }));
      return;
    }
    const u = g.unit;
    $('ledger-verdict').replaceChildren(make('p', { textContent: `Volumes in ${u}; allowance ${g.rule}.` }),
      ...g.periods.map((p) => make('p', { className: p.verdict,
        textContent: `${p.start} to ${p.end}: ${p.within ? 'within' : 'over'} its allowance of ${p.texts[1]} ${u} ` +
          `(over or short ${p.texts[2]} ${u} on a flow-through of ${p.texts[0]} ${u})` +
          `${p.water_entering ? '; water entering (the water on the stick rose beyond its resolution): a fail, have the tank tested for tightness'
            : p.repeated ? '; the second period in a row over it: have the tank tested for tightness' : ''}.` })));
    const heads = ['Date', 'Stick', 'Water', 'Volume', 'Opening', 'Delivered', 'Sold', 'Book', 'Over/short', 'Cumulative', ''];
    $('ledger-table').tHead.replaceChildren(make('tr', {}, ...heads.map((h) => make('th', { textContent: h }))));
    ledgerRows = g.rows;
    ledgerDrawn = -1;
    $('ledger-box').scrollTop = 0;
    $('ledger-box').hidden = false;
    drawLedger();
    ledgerPlot(g);
    if (ledgerUrl) URL.revokeObjectURL(ledgerUrl);
    ledgerUrl = URL.createObjectURL(new Blob([g.csv], { type: 'text/csv' }));
    $('ledger-csv').href = ledgerUrl;
    for (const id of ['ledger-plot', 'ledger-box', 'ledger-csv']) $(id).hidden = false;
    const working = (what) => $('ledger-verdict').appendChild(make('p', { className: 'working', textContent: `Working out ${what}…` }));
    let note = working('the leak rate');
    const k = await send({ kind: 'books', request: { ...asked, rows: false, leak: true } });
    if (mine !== generation || !k) return;
    note.remove();
    if (k.ok && k.leak) {
      const t = k.leak.texts;
      const words = k.leak.verdict === 'inconclusive' ? `inconclusive: these days cannot show a leak of ${t[4]} ${k.leak.unit}`
        : k.leak.verdict === 'fail' ? `fail: ${k.leak.water_entering ? k.leak.reason : 'the leak rate reaches the threshold'}; have the tank tested for tightness`
          : `pass: no leak of ${t[4]} ${k.leak.unit}`;
      $('ledger-verdict').append(make('p', { className: k.leak.verdict === 'pass' ? 'pass' : 'fail', textContent:
        `Leak rate ${t[0]} ${k.leak.unit} (standard error ${t[1]}, from ${k.leak.days} days without a delivery); ` +
        `the smallest leak detected with probability 0.95 is ${t[2]}, the threshold ${t[3]}: ${words}.` }));
      g.leak = k.leak;
      ledgerPlot(g);
    }
    note = working('the tank fitted to the meters');
    const m = await send({ kind: 'books', request: { ...asked, rows: false, fit: true } });
    if (mine !== generation || !m) return;
    note.remove();
    if (m.ok && m.fit) {
      const f = m.fit;
      $('ledger-verdict').append(make('p', { className: 'fit', textContent: f.why ? `The tank cannot be fitted: ${f.why}` :
        `Fitted to the meters: ${Object.entries(f.parameters).map(([n, p]) => `${n} ${p.texts[0]} (standard error ${p.texts[1]})${p.either_sign ? ', either sign' : ''}`).join(', ')}; ` +
        `the over or short's spread ${f.texts[0]} ${u} a day as given, ${f.texts[1]} ${u} fitted.${f.note ? ` ${f.note}.` : ''}` }));
    }
  }

  // The worksheet in the page a window at a time, as the chart is: the
  // rows in view and a few around them, between spacers as tall as the
  // rest; the date column stays in view as the rest scrolls sideways.
  let ledgerRows = [], ledgerDrawn = -1;
  function drawLedger() {
    const first = Math.max(0, Math.floor($('ledger-box').scrollTop / rowHeight) - 10);
    if (first === ledgerDrawn) return;
    ledgerDrawn = first;
    const some = ledgerRows.slice(first, first + windowRows);
    const rows = some.map((w) => make('tr', {},
      make('td', { textContent: w.date }),
      ...w.texts.map((t, i) => make('td', { textContent: w.first && i >= 3 ? (i === 3 ? 'opening' : '') : t })),
      make('td', { textContent: w.flags })));
    const after = ledgerRows.length - first - some.length;
    $('ledger-table').tBodies[0].replaceChildren(...(first ? [spacer(first)] : []), ...rows, ...(after > 0 ? [spacer(after)] : []));
  }
  $('ledger-box').addEventListener('scroll', drawLedger);

  // The cumulative over or short against the days, each period's
  // allowance a band about zero.
  function ledgerPlot(g) {
    const plot = $('ledger-plot');
    plot.replaceChildren();
    plot.hidden = false;
    const rows = g.rows.filter((w) => !w.first);
    const measure = (text) => measured(plot, text);
    const top = Math.max(...rows.map((w) => Math.abs(w.cumulative)), ...g.periods.map((p) => p.allowance)) * 1.1 || 1;
    const label = (v) => String(Number(v.toPrecision(3)));
    const wide = Math.max(measure(label(top)).width, measure(label(-top)).width), line = measure('0').height || 18;
    const W = 420, H = 220, L = Math.ceil(wide) + 12, R = Math.ceil(measure(rows[rows.length - 1].date).width / 2) + 4;
    const T = Math.ceil(line / 2) + 2, B = Math.ceil(2 * line) + 10;
    const x = (k) => L + (rows.length > 1 ? k / (rows.length - 1) : 0.5) * (W - L - R), y = (v) => T + (1 - (v + top) / (2 * top)) * (H - T - B);
    for (const p of g.periods) {
      const first = rows.findIndex((w) => w.date === p.start), last = rows.findIndex((w) => w.date === p.end);
      plot.append(svg('rect', { class: 'band', x: x(first), width: Math.max(1, x(last) - x(first)), y: y(p.allowance),
        height: y(-p.allowance) - y(p.allowance) }));
    }
    plot.append(svg('line', { class: 'axis', x1: L, x2: W - R, y1: y(0), y2: y(0) }));
    plot.append(svg('line', { class: 'axis', x1: L, x2: L, y1: y(top), y2: y(-top) }));
    for (const v of [top, 0, -top]) {
      const t = svg('text', { x: L - 6, y: y(v), 'text-anchor': 'end', 'dominant-baseline': 'middle' });
      t.textContent = label(v);
      plot.append(t);
    }
    for (const [i, anchor] of [[0, 'start'], [rows.length - 1, 'middle']]) {
      const t = svg('text', { x: x(i), y: H - B + line + 4, 'text-anchor': anchor });
      t.textContent = rows[i].date;
      plot.append(t);
    }
    const caption = svg('text', { x: (L + W - R) / 2, y: H - 6, 'text-anchor': 'middle' });
    caption.textContent = `cumulative over or short (${g.unit})`;
    plot.append(caption);
    plot.append(svg('polyline', { class: 'curve', points: rows.map((w, i) => `${x(i)},${y(w.cumulative)}`).join(' ') }));
    // The fitted leak's trend: a loss of its rate every hour from the first day.
    if (g.leak) {
      const at = (i) => Math.max(-top, Math.min(top, -g.leak.rate * 24 * (i + 1)));
      plot.append(svg('line', { class: 'trend', x1: x(0), y1: y(at(0)), x2: x(rows.length - 1), y2: y(at(rows.length - 1)) }));
    }
  }

  let pending = 0;
  const soon = () => {
    clearTimeout(pending);
    pending = setTimeout(update, 120);
  };
  // A common tank: the form set to its shape and sizes, as the core's
  // catalogue gives them, the reading kept; each then changes as typed.
  $('preset').addEventListener('change', () => {
    const p = catalogue.presets.find((k) => k.name === $('preset').value);
    if (!p) return;
    const q = new URLSearchParams(p.fields);
    const from = document.querySelector('input[name="from"]:checked').value;
    if ($('reading').value.trim()) q.set(from, $('reading').value.trim());
    restore(q);
    addressed = null;
    update();
  });
  $('shape').addEventListener('change', () => {
    $('preset').value = '';
    addressed = null;
    layout(current());
    $('length').value = '';
    update();
  });
  // A change of unit keeps the tank: every length typed is converted, by
  // the core, which reads them as the command line does.
  $('unit').addEventListener('change', async () => {
    const from = unitBefore, to = $('unit').value;
    unitBefore = to;
    if (!from || !to || from === to) return;
    const shape = current();
    const fields = [...shape.dims.map((_, i) => `dim${i}`), 'reading',
      ...boxes.filter((o) => o.length).map((o) => o.key), ...tables.filter((k) => catalogue.options.find((o) => o.key === k).length)];
    const texts = fields.map((id) => $(id).value.trim());
    // The two dips and the heads, each converted by its own syntax.
    const values = {};
    const valueIds = { dips: 'dips', ...Object.fromEntries(['ends', ...shape.ends].map((p) => [p, `head-${p}`])) };
    for (const [key, id] of Object.entries(valueIds)) if ($(id) && $(id).value.trim()) values[key] = $(id).value.trim();
    interrupt();
    const c = await send({ kind: 'convert', request: { texts, values, from, to } });
    if (!c || !c.ok) return;
    fields.forEach((id, i) => { if (texts[i]) $(id).value = c.texts[i]; });
    for (const [key, v] of Object.entries(c.values || {})) $(valueIds[key]).value = v;
    addressed = null;
    soon();
  });
  $('form').addEventListener('input', () => {
    unusable.length = 0;   // once typed, the address follows the form again
    addressed = null;
    soon();
  });
  $('charts').addEventListener('input', () => {
    addressed = null;
    soon();
  });
  $('print').addEventListener('click', () => window.print());
  let booksSoon = 0;
  $('books-section').addEventListener('input', (e) => {
    if (e.target.type === 'file') return;   // its change loads it
    stopped = false;
    if (e.target === $('ledger-text') && loaded) {   // a typed ledger takes the loaded one's place
      loaded = null;
      $('ledger-loaded').hidden = true;
    }
    clearTimeout(booksSoon);
    booksSoon = setTimeout(showBooks, 120);
  });
  // A ledger loaded from a file is kept here, not copied into the box: the
  // page says what was loaded.
  $('ledger-file').addEventListener('change', async () => {
    const file = $('ledger-file').files[0];
    if (!file) return;
    const text = await file.text();
    let lines = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) ++lines;
    if (text && !text.endsWith('\n')) ++lines;
    loaded = { name: file.name, text };
    stopped = false;
    $('ledger-text').value = '';
    $('ledger-loaded').hidden = false;
    $('ledger-loaded').textContent = `Loaded ${file.name}: ${Math.max(0, lines - 1).toLocaleString('en')} rows after its header, ` +
      `${(file.size / 1024).toLocaleString('en', { maximumFractionDigits: 1 })} kB. A ledger typed above takes its place.`;
    showBooks();
  });
  // A long ledger stopped: the worker ended and a fresh one started, the
  // tank's answer drawn again, the books left until the ledger changes.
  $('ledger-stop').addEventListener('click', () => {
    stopped = true;
    $('ledger-stop').hidden = true;
    computing = true;
    interrupt();
    update();
  });
  $('paper-size').addEventListener('change', () => {
    pageSize();
    if (shown) showPaper(shown);
  });
  $('chart-box').addEventListener('scroll', () => { if (shown && shown.table.count > whole) drawWindow(); });
  $('csv').addEventListener('click', async (e) => {
    if ($('csv').getAttribute('href')) return;
    e.preventDefault();
    await makeCsv();
    $('csv').click();
  });

  // ---- Saved tanks: kept in this browser, by name ----------------------

  // Saved tanks (saved.js): what they say is said beside the list.
  const status = (text) => { $('saved-status').textContent = text; };
  const { saved, keep } = savedTanks(() => localStorage, status);
  const find = (tanks, name) => tanks.find((t) => t.name === name);
  function listSaved(selected) {
    const names = saved().map((t) => t.name).sort();
    $('saved-list').replaceChildren(...names.map((n) => make('option', { value: n, textContent: n })));
    if (selected) $('saved-list').value = selected;
    for (const id of ['load', 'rename', 'delete']) $(id).disabled = names.length === 0;
  }
  function openSaved(name) {
    const t = find(saved(), name);
    if (!t) return;
    const r = t.request;
    unusable.length = 0;
    restore(new URLSearchParams(address(r).slice(1)));
    addressed = null;   // the form holds all of it, the chart too
    if (r.chart !== undefined) $('maker-chart').value = r.chart;
    openGiven();
    $('tank-name').value = name;
    status(`Opened "${name}".`);
    update();
  }
  $('save').addEventListener('click', () => {
    const name = $('tank-name').value.trim() || 'tank';
    const tanks = saved().filter((t) => t.name !== name);
    tanks.push({ name, request: typed() });
    if (keep(tanks)) status(`Saved "${name}" in this browser.`);
    listSaved(name);
  });
  $('load').addEventListener('click', () => openSaved($('saved-list').value));
  $('rename').addEventListener('click', () => {
    const from = $('saved-list').value, to = $('tank-name').value.trim();
    const tanks = saved(), t = find(tanks, from);
    if (!t || !to || to === from) return;
    const rest = tanks.filter((x) => x.name !== to && x !== t);
    rest.push({ name: to, request: t.request });
    if (keep(rest)) status(`Renamed "${from}" to "${to}".`);
    listSaved(to);
  });
  $('delete').addEventListener('click', () => {
    const name = $('saved-list').value;
    if (keep(saved().filter((t) => t.name !== name))) status(`Deleted "${name}".`);
    listSaved();
  });
  // The command line's tank file of what the form holds, made when asked.
  $('export').addEventListener('click', async (e) => {
    e.preventDefault();
    const name = $('tank-name').value.trim();
    const d = await send({ kind: 'describe', request: { ...typed(), ...(name ? { name } : {}) } });
    if (!d) return;
    if (!d.ok) return failure(d);
    const link = make('a', { href: URL.createObjectURL(new Blob([d.toml], { type: 'text/plain' })),
      download: `${name || 'tank'}.toml` });
    link.dataset.toml = d.toml;
    $('export').dataset.toml = d.toml;
    document.body.append(link);
    link.click();
    link.remove();
  });
  $('import').addEventListener('change', async () => {
    const file = $('import').files[0];
    if (!file) return;
    const text = await file.text();
    interrupt();   // a chart still computing for the old tank is not wanted
    const a = await send({ kind: 'asked', request: { tank: text } });
    if (!a) return;   // newer input came first
    if (!a.ok) {
      $('error').hidden = false;
      $('error').textContent = a.why;
      return;
    }
    const { ok, dims, name, chart, ...rest } = a;
    unusable.length = 0;
    restore(new URLSearchParams(address({ ...rest, dims: dims || [] }).slice(1)));
    addressed = null;
    if (chart) $('maker-chart').value = chart;
    if (name) $('tank-name').value = name;
    update();
  });
  // The address copied where the browser lets the page, and said either way.
  $('share').addEventListener('click', async (e) => {
    e.preventDefault();
    const whole = `${location.origin}${location.pathname}${address(typed())}`;
    $('share').href = whole;
    try {
      await navigator.clipboard.writeText(whole);
      status('The address of this tank is copied.');
    } catch {
      status(`The address of this tank: ${whole}`);
    }
  });
  $('chart-file').addEventListener('change', async () => {
    const file = $('chart-file').files[0];
    if (!file) return;
    $('maker-chart').value = await file.text();
    update();
  });
  listSaved();
  pageSize();

  restore(new URLSearchParams(location.search));
  $('version').textContent = `version ${catalogue.version}`;
  document.body.dataset.ready = 'yes';
  update();
})();
