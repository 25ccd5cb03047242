// Compare, as the desktop's Compare window: the chart of a figure against K (PSNR, SSIM, the
// energy lost) for the methods ticked, or against bits per pixel for the coders' rate curves;
// two pictures side by side, each a method at K or a coder at its Q or B, with their figures;
// your own mask from the inspector, while it is in use, as a star on the chart and an entry at
// the end of both pictures' choosers;
// "Same size"; K following the slider until it is set here; the block size n (the page's, also
// chosen here), K running to n²; the figures against block size, a curve per transform at a rule
// and share kept; and "Copy", which gives what zonal-cli --compare prints (--rd on a rate figure,
// --block-sweep on a figure against block size). The core works everything out and lays
// the chart out, in the worker (work.js): this module reads the controls, hands them over and
// shows what comes back, the newest of each kind.
import {$, copyText, zonal} from './page.js';
import {drawChart} from './chart.js';
import {showError} from './files.js';
import {channelNote} from './luma.js';
import {blockSize} from './methods.js';
import {zone} from './views.js';
import {ask} from './work.js';

const section = $('compare');
const figureBox = $('compare-figure');
const kBox = $('compare-k');
const kSlider = $('compare-k-slider');
const followBox = $('compare-follow');
const sameSize = $('compare-same-size');
const qualityBox = $('compare-quality');
const rateEndBox = $('compare-rate-end');
const blockRuleBox = $('compare-block-rule');
const shareBox = $('compare-share');

// Both pictures' choosers list every method (transform × rule), then the coders; each starts at
// the entry its data-first names.
const TRANSFORMS = ['dct', 'dft', 'wht', 'haar', 'klt'];
const RULES = ['zone', 'zigzag', 'variance', 'largest'];
const CODERS = ['jpeg', 'libjpeg', 'allocation'];

function fillChoice(select) {
  const group = (label, entries) => {
    const element = document.createElement('optgroup');
    element.label = label;
    for (const [value, text] of entries) element.append(new Option(text, value));
    select.append(element);
  };
  group('Methods', TRANSFORMS.flatMap((t) => RULES.map((r) => [`${t} ${r}`, `${t} ${r}`])));
  group('Coders', CODERS.map((c) => [`coder ${c}`, c]));
  select.value = select.dataset.first;
}

const sides = ['compare-left', 'compare-right'].map((id) => {
  fillChoice($(id).querySelector('.side-choice'));
  const figure = $(id);
  return {
    choice: figure.querySelector('.side-choice'),
    parameterLabel: figure.querySelector('.side-parameter'),
    letter: figure.querySelector('.side-letter'),
    parameter: figure.querySelector('.side-parameter input'),
    caption: figure.querySelector('.side-caption'),
    canvas: figure.querySelector('canvas'),
    figures: figure.querySelector('.side-figures'),
    shown: null, // what the core gave for the picture shown
    method: figure.querySelector('.side-choice').value, // the last method or coder chosen
  };
});

let following = true;
let k = 64;
let shownSize = 8; // the block size the pictures and K were last made at

export function compareOpen() {
  return !section.hidden;
}

function rateFigure() {
  return figureBox.value.endsWith('-rate');
}

function blockFigure() {
  return figureBox.value.endsWith('-block');
}

// A whole number from a box, within its range; `fallback` when it holds none.
function boxValue(box, fallback) {
  const value = Math.round(Number(box.value));
  if (box.value === '' || !Number.isFinite(value)) return fallback;
  return Math.min(Number(box.max), Math.max(Number(box.min), value));
}

// How many charts were asked for: the chart shown is dimmed (after 0.2 s, styles/working.css) until the
// last one asked is drawn.
let chartsAsked = 0;

function drawCompareChart() {
  const asked = ++chartsAsked;
  $('compare-chart').classList.add('stale');
  return ask('compare-chart', 'compareChart', {
    figure: figureBox.value,
    methods: Array.from(section.querySelectorAll('[data-method]:checked'), (box) => box.dataset.method),
    rates: Array.from(section.querySelectorAll('[data-rate]:checked'), (box) => box.dataset.rate),
    quality: boxValue(qualityBox, 75),
    rateEnd: Number(rateEndBox.value) || 2,
    blockRule: blockRuleBox.value,
    share: Number(shareBox.value),
    k,
    zone: zone(),
  }).then((chart) => {
    if (asked === chartsAsked) $('compare-chart').classList.remove('stale');
    if (!chart) return;
    $('compare-caption').textContent = chart.title + channelNote();
    drawChart($('compare-chart'), chart);
  });
}

function coderOf(side) {
  const value = side.choice.value;
  return value.startsWith('coder ') ? value.slice(6) : null;
}

function drawPicture(canvas, shown) {
  canvas.width = shown.width;
  canvas.height = shown.height;
  const bytes = new Uint8ClampedArray(shown.pixels.buffer, shown.pixels.byteOffset,
    shown.pixels.length);
  canvas.getContext('2d').putImageData(new ImageData(bytes, shown.width, shown.height), 0, 0);
}

function showSide(index) {
  const side = sides[index];
  const coder = coderOf(side);
  const mask = side.choice.value === 'mask';
  const choice = coder
    ? {coder, parameter: boxValue(side.parameter, coder === 'allocation' ? 64 : 75)}
    : mask ? {mask: true} : {method: side.choice.value};
  const named = coder ? `${coder} at ${side.letter.textContent} = `
    : `${side.choice.selectedOptions[0].textContent}, `;
  return ask(`compare-side-${index}`, 'comparePicture', index, choice, k).then((shown) => {
    if (!shown) return;
    if (shown.error) {
      showError(shown.error);
      return;
    }
    side.shown = shown;
    drawPicture(side.canvas, shown);
    side.figures.textContent = shown.figures.join('\n');
    side.canvas.setAttribute('aria-label', `${index === 0 ? 'Left' : 'Right'} picture: ` +
      `${named}${coder ? `${shown.parameter}, ` : ''}${shown.caption}${channelNote()}`);
    // The right caption gives both rates while both pictures show a coder.
    sides[0].caption.textContent = sides[0].shown ? sides[0].shown.caption : '';
    sides[1].caption.textContent = shown.rates || (sides[1].shown ? sides[1].shown.caption : '');
    sameSize.disabled = !(coderOf(sides[0]) && coderOf(sides[1]));
  });
}

function showPictures() {
  return Promise.all([showSide(0), showSide(1)]);
}

// A coder's Q or B box beside the chooser, with its letter and range; none for a method.
function showParameterBox(side) {
  const coder = coderOf(side);
  side.parameterLabel.hidden = !coder;
  if (!coder) return;
  const budget = coder === 'allocation';
  // Allocation codes n × n blocks, 0 … 16 n² bits each.
  const most = 16 * blockSize() * blockSize();
  side.letter.textContent = budget ? 'B' : 'Q';
  side.parameter.min = budget ? '0' : '1';
  side.parameter.max = budget ? String(most) : '100';
  side.parameter.setAttribute('aria-label', budget
    ? `Budget B, bits a block, 0 to ${most}` : 'Quality Q, 1 to 100');
}

// A side's chooser: a coder brings its Q or B box, at the coder's first value.
function choiceChanged(index) {
  const side = sides[index];
  const coder = coderOf(side);
  if (side.choice.value !== 'mask') side.method = side.choice.value;
  showParameterBox(side);
  if (coder) side.parameter.value = coder === 'allocation' ? String(blockSize() ** 2) : '75';
  showSide(index);
}

function showK(value) {
  k = value;
  kBox.value = String(k);
  kSlider.value = String(k);
  return Promise.all([drawCompareChart(), showPictures()]);
}

function setFollowing(follow) {
  following = follow;
  followBox.checked = follow;
  if (follow) showK(zonal.keptCount(zone()));
}

// Your own mask in both choosers, last, while it is in use; a picture showing it goes back to
// what it showed before once the mask goes. Returns the sides whose picture must be made again.
function showMaskEntries() {
  const state = zonal.maskState();
  const changed = [];
  sides.forEach((side, index) => {
    let entry = side.choice.querySelector('option[value="mask"]');
    if (state.active) {
      if (!entry) {
        entry = new Option('', 'mask');
        side.choice.add(entry);
      }
      entry.textContent = `${state.transform} mask`;
      entry.title = `--mask ${state.mask}`;
      if (side.choice.value === 'mask') changed.push(index);
    } else if (entry) {
      const shown = side.choice.value === 'mask';
      entry.remove();
      if (shown) {
        side.choice.value = side.method;
        showParameterBox(side);
        changed.push(index);
      }
    }
  });
  return changed;
}

// Everything again from the source (a new picture, or "Luma").
export function refreshCompare() {
  if (!compareOpen()) return Promise.resolve();
  showMaskEntries();
  return Promise.all([drawCompareChart(), showPictures()]);
}

// K's box and slider run to n².
function showKRange() {
  const count = String(blockSize() ** 2);
  kBox.max = kSlider.max = count;
}

// The method choosers or your own mask changed: the mask's star and the pictures showing it. A
// new block size makes K (its share of the block, or the slider's zone at n) and both pictures
// again.
export function compareMethodChanged() {
  if (!compareOpen()) return;
  const changed = showMaskEntries();
  if (blockSize() !== shownSize) {
    const count = blockSize() ** 2;
    k = following ? zonal.keptCount(zone()) : Math.round((k * count) / (shownSize * shownSize));
    shownSize = blockSize();
    showKRange();
    for (const side of sides) showParameterBox(side);
    kBox.value = kSlider.value = String(k);
    drawCompareChart();
    showPictures();
    return;
  }
  drawCompareChart();
  for (const index of changed) showSide(index);
}

// The slider moved: K follows it unless set here; the rate figures mark the zone's point.
export function compareFollowsZone() {
  if (!compareOpen()) return;
  if (following) {
    showK(zonal.keptCount(zone()));
  } else {
    drawCompareChart();
  }
}

function openCompare() {
  section.hidden = false;
  shownSize = blockSize();
  showKRange();
  if (following) {
    k = zonal.keptCount(zone());
    kBox.value = kSlider.value = String(k);
  }
  const shown = refreshCompare();
  section.scrollIntoView({block: 'start'});
  section.focus({preventScroll: true});
  shown.then(() => {
    document.body.dataset.compareShown = String(Number(document.body.dataset.compareShown || 0) + 1);
  });
}

$('compare-open').addEventListener('click', openCompare);
$('compare-close').addEventListener('click', () => {
  section.hidden = true;
  $('compare-open').focus();
});
figureBox.addEventListener('change', () => {
  $('compare-methods').hidden = rateFigure() || blockFigure();
  $('compare-rates').hidden = !rateFigure();
  $('compare-block').hidden = !blockFigure();
  drawCompareChart();
});
blockRuleBox.addEventListener('change', drawCompareChart);
shareBox.addEventListener('change', drawCompareChart);
for (const box of section.querySelectorAll('[data-method], [data-rate]')) {
  box.addEventListener('change', drawCompareChart);
}
qualityBox.addEventListener('input', drawCompareChart);
rateEndBox.addEventListener('input', drawCompareChart);
for (const box of [kBox, kSlider]) {
  box.addEventListener('input', () => {
    following = false;
    followBox.checked = false;
    showK(boxValue(box, k));
  });
}
followBox.addEventListener('change', () => setFollowing(followBox.checked));
sides.forEach((side, index) => {
  side.choice.addEventListener('change', () => choiceChanged(index));
  side.parameter.addEventListener('input', () => {
    if (side.parameter.value !== '') showSide(index);
  });
  side.parameter.addEventListener('change', () => {
    side.parameter.value = String(boxValue(side.parameter, Number(side.parameter.min)));
    showSide(index);
  });
});
sameSize.addEventListener('click', () => {
  ask('compare-same-size', 'compareSameSize', coderOf(sides[1]) || '').then((parameter) => {
    if (parameter === null || parameter < 0) return;
    sides[1].parameter.value = String(parameter);
    showSide(1);
  });
});
$('compare-copy').addEventListener('click', () => {
  const asked = rateFigure() ? ['compareRdText', boxValue(qualityBox, 75)]
    : blockFigure() ? ['compareBlockSweepText', blockRuleBox.value, Number(shareBox.value)]
      : ['compareText'];
  ask('compare-copy', ...asked).then((text) => {
    if (text !== null) copyText(text);
  });
});
section.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.preventDefault();
    $('compare-close').click();
  }
});
