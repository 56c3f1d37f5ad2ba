// The core runs here, off the page's main thread: it answers requests,
// keeps the last table, and hands it out a window of rows at a time and
// as a csv file when asked. The main thread only draws.
'use strict';

importScripts('core.js');
const ready = createCore();

onmessage = async (event) => {
  const core = await ready;
  const { id, kind, request, from, count } = event.data;
  const call = (name, types, args) => core.UTF8ToString(core.ccall(name, 'number', types, args));
  let answer;
  if (kind === 'catalogue') answer = JSON.parse(call('dipstick_catalogue', [], []));
  else if (kind === 'summary') answer = JSON.parse(call('dipstick_summary', ['string'], [JSON.stringify(request)]));
  else if (kind === 'rows') answer = JSON.parse(call('dipstick_rows', ['number', 'number'], [from, count]));
  else if (kind === 'csv') answer = new Blob([call('dipstick_csv', [], [])], { type: 'text/csv' });
  else if (kind === 'describe') answer = JSON.parse(call('dipstick_describe', ['string'], [JSON.stringify(request)]));
  else if (kind === 'asked') answer = JSON.parse(call('dipstick_asked', ['string'], [JSON.stringify(request)]));
  postMessage({ id, answer });
};
