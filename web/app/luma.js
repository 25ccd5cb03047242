// "Luma": while it is on, every pass of the page (Process, the inspector, the curve, Compare)
// reads each pixel's luma, as zonal-cli --channel luma does, instead of its red component. The
// core holds the choice and converts the picture; the source view still shows the picture as
// loaded. The captions of what was worked out say which it read. Views that depend on the source
// listen to lumaChanges.
import {$, changes, zonal} from './page.js';
import {showError} from './files.js';
import {change} from './work.js';

const lumaBox = $('luma');

export const lumaChanges = changes();

// What the captions add while "Luma" is on.
export function channelNote() {
  return lumaBox.checked ? ' (luma)' : '';
}

// The core starts reading the red component, whatever a reloaded page's box remembers.
lumaBox.checked = false;

lumaBox.addEventListener('change', () => {
  const error = change('setLuma', [lumaBox.checked]);
  if (error) {
    lumaBox.checked = !lumaBox.checked;
    showError(error);
    return;
  }
  lumaChanges.tell();
});
