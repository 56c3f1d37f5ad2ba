// The page's client of the core, which runs in a worker (worker.js): each
// request sent is answered by the worker's message with its number. A
// request abandoned for newer input ends the worker: every request
// waiting on it is answered with null, and a fresh worker takes the next.
export function connect() {
  let worker = null, next = 0;
  const waiting = new Map();
  const start = () => {
    worker = new Worker('worker.js');
    worker.onmessage = (e) => {
      const done = waiting.get(e.data.id);
      waiting.delete(e.data.id);
      if (done) done(e.data.answer);
    };
  };
  start();
  return {
    send: (message) => new Promise((ok) => {
      const id = ++next;
      waiting.set(id, ok);
      worker.postMessage({ ...message, id });
    }),
    restart: () => {
      worker.terminate();
      for (const done of waiting.values()) done(null);
      waiting.clear();
      start();
    },
  };
}
