// The method choosers: a transform and a rule, and K, the coefficients a block keeps under a rule
// other than the zone. The method applies to "Process", the inspector and the curve, as the slider
// does: they listen to methodChanges (a new transform or rule) and keepChanges (a new K).
// Your own mask, made by clicking coefficients in the inspector, is the rule "mask", which the
// rule chooser lists only while it is in use, with "Reset to zone N" in the inspector.
import {$, changes, zonal} from './page.js';
import {zone, zoneChanges} from './views.js';

const keepInput = $('k');
const ruleBox = $('rule');
const maskReset = $('mask-reset');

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

// The rule chooser, K and the reset button as the core holds the mask.
export function showMask() {
  const state = zonal.maskState();
  let option = ruleBox.querySelector('option[value="mask"]');
  if (state.active && !option) {
    option = new Option('mask: your own, clicked in the inspector', 'mask');
    ruleBox.add(option);
  } else if (!state.active && option) {
    option.remove();
  }
  ruleBox.value = state.rule;
  maskReset.hidden = !state.active;
  maskReset.textContent = `Reset to zone ${zone()}`;
  keepInput.disabled = zoneRule() || state.active;
}

// A click on coefficient (u, v) of the inspected block, which keeps `kept` (its keptMask): the
// coefficient goes into your own mask or out of it; the mask starts as `kept`.
export function toggleMask(kept, u, v) {
  zonal.toggleMaskCell(kept, u, v);
  showMask();
  methodChanges.tell();
}

function methodChanged() {
  zonal.setMethod($('transform').value, ruleBox.value);
  showMask();
  methodChanges.tell();
}

maskReset.addEventListener('click', () => {
  zonal.resetMask();
  showMask();
  methodChanges.tell();
});
zoneChanges.listen(() => (maskReset.textContent = `Reset to zone ${zone()}`));

$('transform').addEventListener('change', methodChanged);
ruleBox.addEventListener('change', methodChanged);
keepInput.addEventListener('input', keepChanges.tell);
