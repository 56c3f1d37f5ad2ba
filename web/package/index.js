// For require(): the same core as index.mjs, loaded when load() is first
// called.
'use strict';

let api = null;
const loaded = () => api || (api = import('./index.mjs'));

async function load() {
  const m = await loaded();
  const core = await m.load();
  module.exports.DipstickError = m.DipstickError;
  return core;
}

module.exports = { load, DipstickError: undefined };
