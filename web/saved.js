// The tanks saved in this browser, by name, in its storage.
//
// Saved tanks are a list of { name, request }, never an object's keys,
// so that no name (not even __proto__) can break it. An entry that
// cannot be read (in the list, or in the older form, an object by
// names) is never dropped: the unreadable ones are copied aside, each
// time under a key of its own (dipstick.tanks.unreadable.1, .2, ...),
// and only once the copy is written is the list stored without them
// and a notice shown. Where the copy cannot be written, nothing is
// changed and saving waits, said as such; the page works on. What is
// said goes to status; storage() is the browser's storage (reaching it
// may itself be refused).
export function savedTanks(storage, status) {
  const store = 'dipstick.tanks', setAside = 'dipstick.tanks.unreadable';
  const full = (e) => (e && e.name === 'QuotaExceededError' ? 'its storage is full' : String(e));
  let held = '';   // why the stored list may not be written over
  const readable = (t) => t && typeof t === 'object' && typeof t.name === 'string' && t.request && typeof t.request === 'object' &&
    !Array.isArray(t.request);
  const saved = () => {
    let raw = null;
    try {
      raw = storage().getItem(store);
    } catch {
      status('This browser keeps no saved tanks here (its storage cannot be read).');
      return [];
    }
    const was = held;   // said already, when it is the same
    held = '';
    if (raw === null) return [];
    let list, good = [], bad = [];
    try {
      list = JSON.parse(raw);
    } catch { /* unreadable as a whole */ }
    if (Array.isArray(list)) {
      for (const t of list) (readable(t) ? good : bad).push(t);
    } else if (list && typeof list === 'object') {   // the older form: an object by names
      for (const [name, request] of Object.entries(list)) (readable({ name, request }) ? good : bad).push({ name, request });
    } else {
      bad = null;
    }
    if (bad !== null && bad.length === 0) return good;
    let key = '';
    try {
      for (let n = 1; ; ++n)
        if (storage().getItem(`${setAside}.${n}`) === null) { key = `${setAside}.${n}`; break; }
      storage().setItem(key, good.length ? JSON.stringify(bad) : raw);
    } catch (e) {
      held = `some saved tanks could not be read, and the browser could not keep a copy of them aside (${full(e)})`;
      if (held !== was) status(`Saved tanks: ${held}; nothing was changed, and saving waits until there is room.`);
      return good;
    }
    try {
      storage().setItem(store, JSON.stringify(good));
      held = '';
    } catch (e) {
      held = `the saved tanks could not be stored again without the unreadable ones (${full(e)})`;
    }
    const names = (bad || []).filter((t) => t && typeof t.name === 'string').map((t) => `"${t.name}"`);
    status(`${bad === null || good.length === 0 ? 'The saved tanks' : `Saved tanks ${names.length ? names.join(', ') : 'without a name'}`} ` +
      `could not be read; they are kept aside under "${key}".`);
    return good;
  };
  const keep = (tanks) => {
    if (held) {
      status(`Not saved: ${held}; nothing was changed.`);
      return false;
    }
    try {
      storage().setItem(store, JSON.stringify(tanks));
      return true;
    } catch (e) {
      status(`Not saved: the browser refused to store it (${full(e)}).`);
      return false;
    }
  };
  return { saved, keep };
}
