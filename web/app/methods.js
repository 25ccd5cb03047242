// The method choosers: a transform and a rule, and K, the coefficients a block keeps under a rule
// other than the zone. The method applies to "Process", the inspector and the curve, as the slider
// does: they listen to methodChanges (a new transform or rule) and keepChanges (a new K).
import {$, changes, zonal} from './page.js';

const keepInput = $('k');

export const methodChanges = changes();
export const keepChanges = changes();

// K: 0 … 64.
export function keep() {
  const k = Math.round(Number(keepInput.value));
  return Number.isFinite(k) ? Math.min(64, Math.max(0, k)) : 10;
}

function zoneRule() {
  return $('rule').value === 'zone';
}

function methodChanged() {
  zonal.setMethod($('transform').value, $('rule').value);
  keepInput.disabled = zoneRule();
  methodChanges.tell();
}

$('transform').addEventListener('change', methodChanged);
$('rule').addEventListener('change', methodChanged);
keepInput.addEventListener('input', keepChanges.tell);
