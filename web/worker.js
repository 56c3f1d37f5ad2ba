// The core runs here, off the page's main thread: it answers requests,
// keeps the last table, and hands it out a window of rows at a time and
// as a csv file when asked. The main thread only draws.
'use strict';

importScripts('core.js');
let ready = createCore();

// The last table's csv joined from the bytes of its pieces, a piece at
// a time: never held as one text, nor all its pieces at once.
function csvOf(core) {
  let csv = new Blob([], { type: 'text/csv' });
  for (let from = 0; ; from += 65536) {
    const at = core._dipstick_csv_part(from, 65536), size = core._dipstick_size();
    if (size === 0) return csv;
    csv = new Blob([csv, core.HEAPU8.slice(at, at + size)], { type: 'text/csv' });
  }
}

// Every request is answered, a failure too: { ok: false, failed: true,
// why }, so that the page never waits for an answer that cannot come.
onmessage = async (event) => {
  const { id, kind, request, from, count } = event.data || {};
  let answer;
  try {
    const core = await ready;
    const call = (name, types, args) => core.UTF8ToString(core.ccall(name, 'number', types, args));
    // A request's text goes through the heap, not the stack: any size
    // the page can hold is read, and the core stays whole.
    const ask = (name, request) => {
      const text = JSON.stringify(request), size = core.lengthBytesUTF8(text) + 1, at = core._malloc(size);
      if (!at) return { ok: false, failed: true, place: '', why: 'the request is too large for the core' };
      try {
        core.stringToUTF8(text, at, size);
        return JSON.parse(core.UTF8ToString(core[`_${name}`](at)));
      } finally {
        core._free(at);
      }
    };
    if (kind === 'catalogue') answer = JSON.parse(call('dipstick_catalogue', [], []));
    else if (kind === 'summary') answer = ask('dipstick_summary', request);
    else if (kind === 'rows') answer = JSON.parse(call('dipstick_rows', ['number', 'number'], [from, count]));
    else if (kind === 'csv') answer = csvOf(core);
    else if (kind === 'describe') answer = ask('dipstick_describe', request);
    else if (kind === 'asked') answer = ask('dipstick_asked', request);
    else if (kind === 'convert') answer = ask('dipstick_convert', request);
    else if (kind === 'books') answer = ask('dipstick_books', request);
    else answer = { ok: false, failed: true, place: '', why: `the core has no request '${kind}'` };
    // A refusal comes as the call's: the page reads it beside its answers.
    if (answer && answer.error) answer = { ok: false, ...answer.error };
  } catch (e) {
    // A failure inside the core (a C++ exception arrives as a bare number,
    // an abort as an error) leaves its memory as it was: the next request
    // gets a new core, this one's memory going with it.
    ready = createCore();
    const said = String(e && e.message ? e.message : e);
    const why = typeof e === 'number' || /memory|Aborted/i.test(said) ? 'it ran out of memory' : said;
    answer = { ok: false, failed: true, place: '', why: `the core could not answer this request (${why}); it has been started again` };
  }
  postMessage({ id, answer });
};
