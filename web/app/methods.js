// The method choosers: a transform and a rule, the block size n, and K, the coefficients a block
// keeps under a rule other than the zone (0 … n²). The method applies to "Process", the inspector,
// the curve and Compare, as the slider does: they listen to methodChanges (a new transform, rule
// or block size) and keepChanges (a new K). Compare's own block-size chooser is the same choice.
// Your own mask, made by clicking coefficients in the inspector, is the rule "mask", which the
// rule chooser lists only while it is in use, with "Reset to zone N" in the inspector.
import {$, changes, zonal} from './page.js';
import {zone, zoneChanges} from './views.js';
import {change} from './work.js';

const keepInput = $('k');
const ruleBox = $('rule');
const maskReset = $('mask-reset');
const sizeBoxes = [$('block-size'), $('compare-block-size')];
let chosenSize = 8;

export const methodChanges = changes();
export const keepChanges = changes();
// A block size the core refused (the KLT short of blocks): refusal() says why.
export const sizeRefusals = changes();
let refused = '';
export function refusal() {
  return refused;
}

// The block size n of the methods: 2, 4, 8, 16 or 32.
export function blockSize() {
  return chosenSize;
}

// K: 0 … n².
export function keep() {
  const k = Math.round(Number(keepInput.value));
  return Number.isFinite(k) ? Math.min(chosenSize * chosenSize, Math.max(0, k)) : 10;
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
  // The coders and your own mask are of 8 × 8 blocks: the size waits while one is in use.
  const coder = ['jpeg', 'libjpeg', 'allocation'].includes($('transform').value);
  sizeBoxes[0].disabled = coder || state.active;
}

// A size from either chooser: both show it, K's box runs to n², and everything is made again.
function sizeChosen(box) {
  const chosen = Number(box.value);
  const error = change('setBlockSize', [chosen]);
  if (error) {
    // The KLT short of blocks: the core says why, and the size stays.
    for (const other of sizeBoxes) other.value = String(chosenSize);
    refused = error;
    sizeRefusals.tell();
    return;
  }
  showSize(chosen);
  showMask();
  methodChanges.tell();
}

function showSize(n) {
  chosenSize = n;
  for (const box of sizeBoxes) box.value = String(chosenSize);
  keepInput.max = String(chosenSize * chosenSize);
  const count = chosenSize * chosenSize;
  if (Number(keepInput.value) > count) keepInput.value = String(count);
}

// A click on coefficient (u, v) of the inspected block, which keeps `kept` (its keptMask): the
// coefficient goes into your own mask or out of it; the mask starts as `kept`.
export function toggleMask(kept, u, v) {
  change('toggleMaskCell', [kept, u, v]);
  showMask();
  methodChanges.tell();
}

function methodChanged() {
  change('setMethod', [$('transform').value, ruleBox.value]);
  // A KLT the area has too few blocks for at this size is taken at 8 × 8.
  showSize(zonal.blockSize());
  showMask();
  methodChanges.tell();
}

maskReset.addEventListener('click', () => {
  change('resetMask', []);
  showMask();
  methodChanges.tell();
});
zoneChanges.listen(() => (maskReset.textContent = `Reset to zone ${zone()}`));

$('transform').addEventListener('change', methodChanged);
ruleBox.addEventListener('change', methodChanged);
for (const box of sizeBoxes) box.addEventListener('change', () => sizeChosen(box));
keepInput.addEventListener('input', keepChanges.tell);
