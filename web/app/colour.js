// Colour, as the desktop's Colour window: the 400 × 400 area in colour beside what the chosen
// coder (jpeg, or libjpeg-turbo's own) makes of it at a quality and a chroma subsampling; the
// three planes Y, Cb and Cr at their coded size; the figures; the chart of PSNR against bits per
// pixel, a curve per subsampling; "Copy" (what zonal-cli --rd --colour prints) and "Save as JPEG"
// (zonal-cli --colour's file, downloaded as "<picture>-<coder>-q<Q>-<subsampling>.jpg"). The core
// works everything out and lays the chart out; this module reads the controls and shows what
// comes back. It reads the picture as loaded, "Luma" or not. The view's pictures are quick and
// made here; the curves, their text and the file are made in the worker (work.js).
import {$, copyText, zonal} from './page.js';
import {drawChart} from './chart.js';
import {download, openedName, showError} from './files.js';
import {ask} from './work.js';

const colourSection = $('colour');
const colourCoderBox = $('colour-coder');
const colourQualityBox = $('colour-quality');
const colourSamplingBox = $('colour-subsampling');
const colourPlanes = ['colour-y', 'colour-cb', 'colour-cr'];
// How many times the view was asked for: scripts driving the page wait until the chart drawn
// (data-colour-shown) is the last one asked for (data-colour-asked).
let colourDrawn = 0;

// Q: a whole number from 1 to 100, 75 when the box holds none.
function colourQuality() {
  const q = Math.round(Number(colourQualityBox.value));
  if (colourQualityBox.value === '' || !Number.isFinite(q)) return 75;
  return Math.min(100, Math.max(1, q));
}

function colourRequest() {
  return {
    coder: colourCoderBox.value,
    quality: colourQuality(),
    subsampling: colourSamplingBox.value,
  };
}

function drawColour(canvas, shown) {
  canvas.width = shown.width;
  canvas.height = shown.height;
  const bytes = new Uint8ClampedArray(zonal.HEAPU8.buffer, shown.pixels,
    shown.width * shown.height * 4).slice();
  canvas.getContext('2d').putImageData(new ImageData(bytes, shown.width, shown.height), 0, 0);
}

export function colourOpen() {
  return !colourSection.hidden;
}

function showColour() {
  const asked = colourRequest();
  const view = zonal.colourView(asked);
  if (view.error) {
    showError(view.error);
    return;
  }
  // Read one after the other: each is valid until the core's next call.
  drawColour($('colour-source'), view.source);
  drawColour($('colour-result'), view.result);
  colourPlanes.forEach((id, i) => {
    drawColour($(id), view.planes[i]);
    $(`${id}-caption`).textContent = view.planes[i].caption;
    // Each column as wide as its plane: all three at one scale, so that their sizes compare as
    // the file's do.
    $(id).parentElement.style.flexGrow = String(view.planes[i].width);
  });
  $('colour-result-caption').textContent = view.caption;
  $('colour-figures').textContent = view.figures.join('\n');
  $('colour-figures').dataset.line = view.line;
  $('colour-note').textContent = view.note;
  $('colour-note').hidden = !view.note;
  // The chart's curves take the longest the first time (300 codings): the pictures show first,
  // and the curves are made in the worker, a step a request, the newest choice's.
  const shown = ++colourDrawn;
  document.body.dataset.colourAsked = String(shown);
  const next = () => {
    if (shown !== colourDrawn) return; // a newer choice goes on from here
    ask('colour-curve', 'colourCurveStep', asked).then((step) => {
      if (!step || shown !== colourDrawn) return;
      if (step.error) {
        showError(step.error);
        return;
      }
      if (step.more) {
        next();
        return;
      }
      ask('colour-chart', 'colourChart', asked).then((chart) => {
        if (!chart || shown !== colourDrawn) return;
        $('colour-caption').textContent = chart.title;
        drawChart($('colour-chart'), chart);
        document.body.dataset.colourShown = String(shown);
      });
    });
  };
  next();
}

// Everything again from a new picture.
export function refreshColour() {
  if (colourOpen()) showColour();
}

function openColour() {
  colourSection.hidden = false;
  showColour();
  colourSection.scrollIntoView({block: 'start'});
  colourSection.focus({preventScroll: true});
}

$('colour-open').addEventListener('click', openColour);
$('colour-close').addEventListener('click', () => {
  colourSection.hidden = true;
  $('colour-open').focus();
});
colourCoderBox.addEventListener('change', showColour);
colourSamplingBox.addEventListener('change', showColour);
colourQualityBox.addEventListener('input', () => {
  if (colourQualityBox.value !== '') showColour();
});
colourQualityBox.addEventListener('change', () => {
  colourQualityBox.value = String(colourQuality());
  showColour();
});
$('colour-copy').addEventListener('click', () => {
  ask('colour-copy', 'colourText').then((copied) => {
    if (!copied) return;
    if (copied.error) {
      showError(copied.error);
      return;
    }
    copyText(copied.text);
  });
});
$('colour-save').addEventListener('click', () => {
  const asked = colourRequest();
  colourQualityBox.value = String(asked.quality);
  const base = openedName().replace(/\.[^.]*$/, '') || 'picture';
  const name = `${base}-${asked.coder}-q${asked.quality}-${asked.subsampling}.jpg`;
  ask('colour-save', 'colourFile', name, asked).then((file) => {
    if (!file) return;
    if (file.error) {
      showError(file.error);
      return;
    }
    download(new Blob([file.bytes], {type: 'image/jpeg'}), name);
    $('colour-told').textContent = file.told;
  });
});
colourSection.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.preventDefault();
    $('colour-close').click();
  }
});
