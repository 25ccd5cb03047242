// The core's second instance, in a Web Worker: the page's long work (Compare's chart, pictures
// and tables, the quality and rate curves, the Colour view's curves, the JPEG files) runs here,
// so that the page's own thread only shows what comes back and answers input meanwhile.
//
// A classic worker script: the served page starts it as worker.js beside zonal.js; the single
// file starts it from a Blob of the inlined zonal.js and this script. Either way the page hands
// over the wasm's bytes in its first message.
//
// Messages, each answered in the order they came:
//   {wasm}                            start the core from these bytes
//   {id, name, args, input, key}      call the core's `name` with `args`; `input` (bytes), when
//                                     given, goes into the core's input buffer first. A request
//                                     with a `key` is skipped when a later one of the same key
//                                     is already waiting: only the newest chart or picture of a
//                                     kind is worked out. Requests without a key change the
//                                     core's state (the picture, the method, the mask, "Luma"),
//                                     the same changes the page makes to its own instance, so
//                                     both hold the same picture and choices; they never drop.
// Answers: {started: true} once the core runs (or {failure} when it cannot start); then for each
// request {id, result} or {id, skipped: true} or {id, failure}. Pixels and files in a result,
// which the core gives as addresses in its memory, come back as bytes of their own.
/* global createZonal */
'use strict';

// Served, zonal.js sits beside this script; in the single file it came first in the Blob.
if (typeof createZonal === 'undefined') self.importScripts('zonal.js');

let core = null;
const waiting = [];
let scheduled = false;

// What a result holds, made ready to leave the worker: {pixels, width, height} as RGBA bytes,
// {address, size} of a file as its bytes; the rest as it is.
function portable(value, transfers) {
  if (Array.isArray(value)) return value.map((item) => portable(item, transfers));
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const [name, item] of Object.entries(value)) out[name] = portable(item, transfers);
  if (typeof value.pixels === 'number' && value.width > 0 && value.height > 0) {
    out.pixels = core.HEAPU8.slice(value.pixels, value.pixels + value.width * value.height * 4);
    transfers.push(out.pixels.buffer);
  }
  if (typeof value.address === 'number' && typeof value.size === 'number') {
    out.bytes = core.HEAPU8.slice(value.address, value.address + value.size);
    transfers.push(out.bytes.buffer);
  }
  return out;
}

function run(message) {
  if (message.key && waiting.some((later) => later.key === message.key)) {
    self.postMessage({id: message.id, skipped: true});
    return;
  }
  try {
    if (message.input) core.HEAPU8.set(message.input, core.inputBuffer(message.input.length));
    const transfers = [];
    const result = portable(core[message.name](...message.args), transfers);
    self.postMessage({id: message.id, result}, transfers);
  } catch (failure) {
    self.postMessage({id: message.id, failure: String((failure && failure.message) || failure)});
  }
}

// One request a task, so that requests coming in meanwhile are seen before the next is run.
function schedule() {
  if (scheduled || !core || waiting.length === 0) return;
  scheduled = true;
  setTimeout(() => {
    scheduled = false;
    run(waiting.shift());
    schedule();
  }, 0);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.wasm) {
    createZonal({wasmBinary: message.wasm}).then((started) => {
      core = started;
      self.postMessage({started: true});
      schedule();
    }, (failure) => self.postMessage({failure: String(failure)}));
    return;
  }
  waiting.push(message);
  schedule();
};
