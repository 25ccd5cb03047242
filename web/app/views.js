// The source and result views, and the slider for N above them: drawing the core's pixels into
// the views, and the slider's number, text and keys. What follows N (the inspector, the curve's
// mark) listens to zoneChanges.
import {$, VIEW, changes, zonal} from './page.js';

const slider = $('n');
const number = $('n-value');
export const views = [$('source'), $('result')];

export const zoneChanges = changes();

export function zone() {
  return Number(slider.value);
}

function draw(canvas, pointer) {
  const bytes = new Uint8ClampedArray(zonal.HEAPU8.buffer, pointer, VIEW * VIEW * 4).slice();
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, VIEW, VIEW);
  context.putImageData(new ImageData(bytes, VIEW, VIEW), 0, 0);
}

export function showViews() {
  draw(views[0], zonal.sourcePixels());
  draw(views[1], zonal.resultPixels());
}

export function showResult() {
  draw(views[1], zonal.resultPixels());
}

export function zoneChanged() {
  number.textContent = String(zone());
  slider.setAttribute('aria-valuetext', `N = ${zone()}: ${zonal ? zonal.keptText(zone()) : ''}`);
  zoneChanges.tell();
}

slider.addEventListener('input', zoneChanged);
// The desktop's keys: Left, Up and Page Up lower N by one; Right, Down and Page Down raise it by
// one; Home and End go to the ends.
slider.addEventListener('keydown', (event) => {
  const steps = {
    ArrowLeft: -1, ArrowUp: -1, PageUp: -1,
    ArrowRight: 1, ArrowDown: 1, PageDown: 1,
  };
  let value = zone();
  if (event.key in steps) {
    value += steps[event.key];
  } else if (event.key === 'Home') {
    value = Number(slider.min);
  } else if (event.key === 'End') {
    value = Number(slider.max);
  } else {
    return;
  }
  event.preventDefault();
  value = Math.min(Number(slider.max), Math.max(Number(slider.min), value));
  if (value !== zone()) {
    slider.value = String(value);
    zoneChanged();
  }
});
