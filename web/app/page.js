// What the page's modules share: the core (built into WebAssembly as createZonal; main.js starts
// it), the views' size, the lookup of elements, the page's state for scripts driving it, copying,
// and the lists of listeners through which a control tells the views that follow it.
//
// The page's script holds no maths: pictures, passes, figures, numbers and messages come from the
// core; its modules move bytes in and pixels out, and draw.

export const VIEW = 400; // both views, and the area the pass covers

// The origin of the last block of size n across the area: 392 at 8, 384 at 32 (whose blocks
// reach into the padding past 400).
export function lastBlock(n) {
  return Math.floor((VIEW - 1) / n) * n;
}

export const $ = (id) => document.getElementById(id);

// The core; null until it has started.
export let zonal = null;

export function setCore(core) {
  zonal = core;
}

export function setState(state) {
  document.body.dataset.state = state;
}

// Something a control changes, and what follows it: the controls' modules tell, main.js says who
// listens, so that a control need not know the views it drives.
export function changes() {
  const listeners = [];
  return {
    listen: (listener) => listeners.push(listener),
    tell: () => listeners.forEach((listener) => listener()),
  };
}

export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch (failure) {
    // Pages opened from disk may not reach the clipboard's API: the older way still works.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  document.execCommand('copy');
  area.remove();
}
