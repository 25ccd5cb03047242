// "Save as JPEG": the real JPEG file of the zone N on the slider at the quality chosen, made by the
// core with libjpeg-turbo (zonal-cli --coder jpeg --quality Q --zone N's file, byte for byte),
// downloaded as "<picture>-<N>-q<Q>.jpg" as the desktop proposes; then its size is told. The
// file is made in the worker.
import {$} from './page.js';
import {download, openedName, showError} from './files.js';
import {zone} from './views.js';
import {ask} from './work.js';

const qualityInput = $('jpeg-quality');

// Q: a whole number from 1 to 100, 75 when the box holds none.
function quality() {
  const q = Math.round(Number(qualityInput.value));
  if (qualityInput.value === '' || !Number.isFinite(q)) return 75;
  return Math.min(100, Math.max(1, q));
}

$('save-jpeg').addEventListener('click', () => {
  const q = quality();
  qualityInput.value = String(q);
  const n = zone();
  const base = openedName().replace(/\.[^.]*$/, '') || 'picture';
  const name = `${base}-${n}-q${q}.jpg`;
  ask('save-jpeg', 'jpegFile', name, n, q).then((file) => {
    if (!file) return;
    if (file.error) {
      showError(file.error);
      return;
    }
    download(new Blob([file.bytes], {type: 'image/jpeg'}), name);
    $('jpeg-told').textContent = file.told;
  });
});

qualityInput.addEventListener('change', () => (qualityInput.value = String(quality())));
