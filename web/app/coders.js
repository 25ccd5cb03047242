// The coders in the method choosers: jpeg and libjpeg at a quality Q, allocation at a budget of
// B bits a block, listed in the transform box after the transforms, as the desktop lists them.
// A coder takes no rule and no K: its Q or B shows in a box of its own. The core holds the
// choice; "Process", the inspector and the curve follow it. Views that follow Q or B listen to
// coderChanges.
import {$, changes, zonal} from './page.js';
import {methodChanges} from './methods.js';
import {change} from './work.js';

const parameterBox = $('coder-parameter');
const parameterLabel = $('coder-parameter-label');

export const coderChanges = changes();

// The coder's Q or B, as the core holds it; null when a method is chosen.
export function coderParameter() {
  const choice = zonal.coderChoice();
  return choice.coder ? choice.value : null;
}

function showChoice() {
  const choice = zonal.coderChoice();
  // A coder's Q or B takes K's place.
  parameterLabel.hidden = !choice.coder;
  $('k-label').hidden = Boolean(choice.coder);
  $('rule').disabled = Boolean(choice.coder);
  if (!choice.coder) return;
  $('coder-letter').textContent = choice.letter;
  parameterBox.setAttribute('aria-label', choice.letter === 'Q'
    ? `Quality Q, ${choice.min} to ${choice.max}`
    : `Budget B, bits a block, ${choice.min} to ${choice.max}`);
  parameterBox.min = String(choice.min);
  parameterBox.max = String(choice.max);
  parameterBox.value = String(choice.value);
}

function parameterTyped() {
  const value = Math.round(Number(parameterBox.value));
  if (parameterBox.value === '' || !Number.isFinite(value)) return;
  change('setCoderParameter', [value]);
  coderChanges.tell();
}

methodChanges.listen(showChoice);
parameterBox.addEventListener('input', parameterTyped);
// Leaving the box shows the value in use: out-of-range values are brought to the nearest end.
parameterBox.addEventListener('change', showChoice);
