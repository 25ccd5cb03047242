// The page's entry: starts the core, says which views follow which control, and opens the bundled
// picture. Loaded as a module by index.html; the single file carries the same modules bundled
// into one script by web/tools/assemble.py.
import {setCore, setState, zonal} from './page.js';
import {coderChanges} from './coders.js';
import {refreshColour} from './colour.js';
import {compareFollowsZone, compareMethodChanged, refreshCompare} from './compare.js';
import {markCurve, refreshCurve} from './curve.js';
import {openPicture, pictureOpens, showError} from './files.js';
import {refreshInspector} from './inspector.js';
import {lumaChanges} from './luma.js';
import {keepChanges, methodChanges, refusal, sizeRefusals} from './methods.js';
import './progress.js';
import './save.js';
import {showResult, zoneChanged, zoneChanges} from './views.js';
import {startWorker} from './work.js';

zoneChanges.listen(() => {
  refreshInspector();
  markCurve();
  compareFollowsZone();
});
methodChanges.listen(() => {
  refreshInspector();
  refreshCurve();
  compareMethodChanged();
});
keepChanges.listen(() => {
  refreshInspector();
  markCurve();
});
sizeRefusals.listen(() => showError(refusal()));
coderChanges.listen(() => {
  refreshInspector();
  markCurve();
});
pictureOpens.listen(() => {
  refreshInspector();
  // The curve's 15 passes, and Compare's curves, come once the picture shows.
  setTimeout(() => {
    refreshCurve();
    refreshCompare();
    refreshColour();
  }, 0);
});
lumaChanges.listen(() => {
  refreshInspector();
  refreshCurve();
  refreshCompare();
});

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function start() {
  const bundled = window.ZONAL_BUNDLED; // the single-file page carries everything inline
  // The wasm's bytes once, for the page's instance of the core and the worker's.
  let wasm;
  if (bundled) {
    wasm = fromBase64(bundled.wasm);
  } else {
    const response = await fetch('zonal.wasm');
    if (!response.ok) throw new Error(`zonal.wasm: ${response.status} ${response.statusText}`);
    wasm = new Uint8Array(await response.arrayBuffer());
  }
  setCore(await createZonal({wasmBinary: wasm}));
  startWorker(wasm);
  window.zonalCore = zonal; // for scripts and benchmarks driving the page
  let picture;
  try {
    if (bundled) {
      picture = new Blob([fromBase64(bundled.picture)]);
    } else {
      const response = await fetch('demo.bmp');
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      picture = await response.blob();
    }
  } catch (failure) {
    showError(zonal.cannotOpenMessage('demo.bmp', String(failure && failure.message)));
  }
  // The result view is white from the start, as the window's is.
  showResult();
  zoneChanged();
  if (picture) await openPicture(picture, 'demo.bmp');
  document.body.dataset.shownAt = String(performance.now());
  setState('ready');
}

start();
