// Opening pictures (the file chooser and a drop on the page), saving the result, and the error
// box: the desktop's message in a box over the window. A picture opened tells pictureOpens, which
// the views that show it listen to.
import {$, changes, setState, zonal} from './page.js';
import {forgetPass, lastPassZone} from './progress.js';
import {showViews, views} from './views.js';
import {change} from './work.js';

const openInput = $('open');
const errorBox = $('error');

let pictureName = 'demo.bmp';
let returnFocus = null;
let opens = 0;

export const pictureOpens = changes();

// The name of the picture shown ("demo.bmp" at first).
export function openedName() {
  return pictureName;
}

// ----- Errors -----

export function showError(text) {
  returnFocus = document.activeElement;
  $('error-text').textContent = text;
  errorBox.hidden = false;
  $('error-ok').focus();
}

function closeError() {
  errorBox.hidden = true;
  if (returnFocus && document.contains(returnFocus)) returnFocus.focus();
  returnFocus = null;
}

$('error-ok').addEventListener('click', closeError);
errorBox.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' || event.key === 'Enter') {
    event.preventDefault();
    closeError();
  }
});

// ----- Opening pictures -----

// The browser's decoding of a picture, as R, G, B, A bytes exactly as stored: no colour
// management and no premultiplied alpha.
async function decodeInBrowser(blob) {
  const bitmap = await createImageBitmap(blob, {
    colorSpaceConversion: 'none',
    premultiplyAlpha: 'none',
  });
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    return {width: bitmap.width, height: bitmap.height, data};
  } finally {
    bitmap.close();
  }
}

// Opens `blob` called `name`. A file that can't be read shows its message; both views are then
// kept as they were.
export async function openPicture(blob, name) {
  setState('loading');
  try {
    let bytes;
    try {
      bytes = new Uint8Array(await blob.arrayBuffer());
    } catch (failure) {
      showError(zonal.cannotOpenMessage(name, String(failure && failure.message)));
      return false;
    }
    const opened = change('openFile', [name], bytes);
    bytes = null;
    if (opened.error) {
      showError(opened.error);
      return false;
    }
    if (opened.decode) {
      let picture;
      try {
        picture = await decodeInBrowser(blob);
      } catch (failure) {
        showError(zonal.decodeFailedMessage(opened.type));
        return false;
      }
      const error = change('sourceFromRgba', [picture.width, picture.height], picture.data);
      if (error) {
        showError(error);
        return false;
      }
    }
    pictureName = name;
    forgetPass();
    $('picture-name').textContent = name;
    showViews();
    pictureOpens.tell();
    return true;
  } finally {
    // How many opens have finished, read or refused: scripts driving the page wait on it.
    document.body.dataset.opens = String(++opens);
    setState('ready');
  }
}

openInput.addEventListener('change', () => {
  const file = openInput.files && openInput.files[0];
  if (file) openPicture(file, file.name).finally(() => (openInput.value = ''));
});

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', (event) => {
  if (event.target === document.documentElement || !event.relatedTarget) {
    document.body.classList.remove('dropping');
  }
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (file) openPicture(file, file.name);
});

// ----- Saving -----

// Hands `blob` to the browser as a download called `name`.
export function download(blob, name) {
  const link = document.createElement('a');
  link.download = name;
  link.href = URL.createObjectURL(blob);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

$('save').addEventListener('click', () => {
  views[1].toBlob((blob) => {
    if (!blob) return;
    const base = pictureName.replace(/\.[^.]*$/, '') || 'result';
    const passZone = lastPassZone();
    download(blob, `${base}-${passZone === null ? 'result' : passZone}.png`);
  }, 'image/png');
});
