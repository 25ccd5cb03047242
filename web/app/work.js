// The page's long work, handed to the core's second instance in a Web Worker (worker.js), and
// the progress indicator shown while it takes longer than 0.2 s.
//
// The page keeps its own instance for what is quick (a pass, a block, the mask) and the worker's
// for what is long. Both must hold the same picture and choices: every change of the core's
// state goes through change(), which makes it in the page's instance and sends it to the
// worker's, in order before any later request. ask() sends a request and resolves with what the
// core gave (pixels and files as bytes of their own), or with null when a newer request of the
// same key came first. Should the worker not start, the page's own instance answers instead.
import {$, zonal} from './page.js';

const indicator = $('working');
const SHOW_AFTER = 200; // ms

let worker = null;
let nextId = 1;
const answers = new Map(); // id -> {resolve, reject, request}
let working = 0;
let shownTimer = null;

function setWorking(count) {
  working = Math.max(0, count);
  document.body.dataset.working = String(working);
  if (working > 0 && shownTimer === null && indicator.hidden) {
    shownTimer = setTimeout(() => {
      shownTimer = null;
      if (working === 0) return;
      indicator.hidden = false;
      document.body.dataset.workingShown = String(Number(document.body.dataset.workingShown || 0) + 1);
    }, SHOW_AFTER);
  } else if (working === 0) {
    clearTimeout(shownTimer);
    shownTimer = null;
    indicator.hidden = true;
  }
}

// The page's own instance doing a request: its pixels and files copied out as the worker's are.
function portable(value) {
  if (Array.isArray(value)) return value.map(portable);
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const [name, item] of Object.entries(value)) out[name] = portable(item);
  if (typeof value.pixels === 'number' && value.width > 0 && value.height > 0) {
    out.pixels = zonal.HEAPU8.slice(value.pixels, value.pixels + value.width * value.height * 4);
  }
  if (typeof value.address === 'number' && typeof value.size === 'number') {
    out.bytes = zonal.HEAPU8.slice(value.address, value.address + value.size);
  }
  return out;
}

function intoInput(bytes) {
  zonal.HEAPU8.set(bytes, zonal.inputBuffer(bytes.length));
}

function ownInstance(request) {
  if (request.input) intoInput(request.input);
  return portable(zonal[request.name](...request.args));
}

// The worker is gone (it could not start): what it still owed is worked out here.
function workerFailed() {
  if (!worker) return;
  worker.terminate();
  worker = null;
  const owed = [...answers.values()];
  answers.clear();
  for (const answer of owed) {
    if (!answer.request.key) continue; // state changes the page's instance already made
    try {
      answer.resolve(ownInstance(answer.request));
    } catch (failure) {
      answer.reject(failure);
    }
  }
  setWorking(0);
}

function received(event) {
  const message = event.data;
  if (message.started) {
    document.body.dataset.worker = 'started'; // for scripts driving the page
    return;
  }
  if (message.id === undefined) {
    workerFailed();
    return;
  }
  const answer = answers.get(message.id);
  if (!answer) return;
  answers.delete(message.id);
  if (message.failure !== undefined) answer.reject(new Error(message.failure));
  else answer.resolve(message.skipped ? null : message.result);
  // Counted down once what the answer leads to has run: a request it makes in turn keeps the
  // count above 0.
  if (answer.request.key) Promise.resolve().then(() => setWorking(working - 1));
}

function post(request, transfers) {
  const id = nextId++;
  const promise = new Promise((resolve, reject) => answers.set(id, {resolve, reject, request}));
  if (request.key) setWorking(working + 1);
  worker.postMessage({id, ...request}, transfers || []);
  return promise;
}

// Starts the worker with the core's wasm bytes: from the single file, a Blob of the inlined
// zonal.js and worker script (a page opened from disk may start no worker from a file); served,
// worker.js beside the page.
export function startWorker(wasm) {
  try {
    const glue = document.getElementById('zonal-glue');
    const source = document.getElementById('zonal-worker');
    if (glue && source) {
      const url = URL.createObjectURL(new Blob([glue.textContent, '\n', source.textContent],
        {type: 'text/javascript'}));
      worker = new Worker(url);
      URL.revokeObjectURL(url);
    } else {
      worker = new Worker('worker.js');
    }
  } catch (failure) {
    worker = null;
    return;
  }
  worker.onmessage = received;
  worker.onerror = workerFailed;
  worker.postMessage({wasm: wasm.slice()});
}

// A change of the core's state (`input` bytes, when given, go into its input buffer first): made
// in the page's instance at once, its result returned, and sent to the worker's.
export function change(name, args, input) {
  if (input) intoInput(input);
  const result = zonal[name](...args);
  if (worker) {
    const copy = input ? input.slice() : undefined;
    post({name, args, input: copy}, copy ? [copy.buffer] : []);
  }
  return result;
}

// A request of the worker's instance, resolved with its result; null when a later request of
// the same key made it needless.
export function ask(key, name, ...args) {
  const request = {key, name, args};
  if (worker) return post(request);
  setWorking(working + 1);
  const done = new Promise((resolve) => setTimeout(resolve, 0)).then(() => ownInstance(request));
  done.finally(() => Promise.resolve().then(() => setWorking(working - 1))).catch(() => {});
  return done;
}
