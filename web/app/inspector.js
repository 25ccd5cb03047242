// The block inspector: a block of either view taken apart (its source and result levels, their
// difference, the coefficients and which were kept, the basis pattern under the pointer, the
// figures and the numbers as text), opened by a click or Enter on a view, moved by the arrows,
// closed by Escape, copied by Ctrl+C. The frames on the views mark the block inspected. A click
// on a coefficient (or Space on the one chosen with the arrows in the grid) puts it into your own
// mask or takes it out, as on the desktop. The grids are n × n at the block size n in the room of
// 8 × 8; from 16 × 16 up their cells are too small for numbers, and the value under the pointer
// shows in the panel's caption.
import {$, VIEW, copyText, lastBlock, zonal} from './page.js';
import {channelNote} from './luma.js';
import {blockSize, keep, toggleMask} from './methods.js';
import {views, zone} from './views.js';

const frames = Array.from(document.querySelectorAll('.view .frame'));
const inspectorSection = $('inspector');

let inspected = null; // {x0, y0} while the inspector is open
let cursor = {x0: 0, y0: 0}; // the block Enter inspects
let hovered = null; // {u, v} under the pointer in the coefficients
let shown = null; // what the core gave for the block shown

// The size of the block shown (the coders' are 8 × 8 whatever the choice).
const shownBlockSize = () => (shown && shown.size) || 8;
// Whether cells are large enough for their numbers: up to 8 × 8.
const numbered = (n) => n <= 8;

function blockAt(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) * VIEW) / box.width);
  const y = Math.floor(((event.clientY - box.top) * VIEW) / box.height);
  const n = blockSize();
  const origin = (v) => Math.min(lastBlock(n), Math.max(0, Math.floor(v / n) * n));
  return {x0: origin(x), y0: origin(y)};
}

// A grid's n × n cells, made anew when n changes.
function cells(grid, n) {
  const count = n * n;
  if (grid.children.length !== count) {
    grid.textContent = '';
    for (let i = 0; i < count; ++i) grid.appendChild(document.createElement('div'));
  }
  grid.style.setProperty('--n', String(n));
  grid.classList.toggle('small', !numbered(n));
  return grid.children;
}

// Colours of the inspector's diverging scale: blue below zero, orange above, light grey at 0.
const NEUTRAL = [247, 247, 247];
const BLUE = [[146, 197, 222], [33, 102, 172]];
const ORANGE = [[253, 184, 99], [179, 88, 6]];
const mix = (a, b, t) => a.map((x, i) => Math.round(x + (b[i] - x) * t));
function diverging(value, limit, logarithmic) {
  const size = Math.abs(value);
  let t = logarithmic ? Math.log1p(size) / Math.log1p(limit) : size / limit;
  t = Math.min(1, Math.max(0, t));
  const ends = value < 0 ? BLUE : ORANGE;
  return t <= 0.5 ? mix(NEUTRAL, ends[0], t * 2) : mix(ends[0], ends[1], t * 2 - 1);
}
const css = (c) => `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
const textOn = (c) => (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] < 140 ? '#fff' : '#000');

const levelText = (value, signed) => (signed && value > 0 ? `+${value}` : String(value));

function paintLevels(grid, values, signed) {
  const n = shownBlockSize();
  const boxes = cells(grid, n);
  values.forEach((value, i) => {
    const colour = signed ? diverging(value, 255, true) : [value, value, value];
    boxes[i].style.backgroundColor = css(colour);
    boxes[i].style.color = textOn(colour);
    boxes[i].dataset.value = levelText(value, signed);
    boxes[i].dataset.x = String(i % n);
    boxes[i].dataset.y = String(Math.floor(i / n));
    boxes[i].textContent = numbered(n) ? levelText(value, signed) : '';
  });
}

// From 16 × 16 up: the value under the pointer in a level panel's caption.
const levelTitles = {'panel-source': 'Source', 'panel-result': 'Result',
  'panel-difference': 'Difference, result − source'};
for (const [id, title] of Object.entries(levelTitles)) {
  const grid = document.querySelector(`#${id} .grid`);
  const caption = document.querySelector(`#${id} figcaption`);
  grid.addEventListener('pointerover', (event) => {
    const box = event.target.closest('.levels > div');
    if (!box || numbered(shownBlockSize())) return;
    caption.textContent = `${id === 'panel-difference' ? 'Difference' : title} at x ${box.dataset.x}, ` +
      `y ${box.dataset.y}: ${box.dataset.value}`;
  });
  grid.addEventListener('pointerleave', () => (caption.textContent = title));
}

// Whether the block shown is the zonal DCT's exact filter (or a coder's, which quantizes its
// coefficients), whose coefficients are F[u][v]; any other method's are c[u][v].
function exactFilter(n) {
  const transform = $('transform').value;
  return ['jpeg', 'libjpeg', 'allocation'].includes(transform) ||
    (n === 8 && transform === 'dct' && $('rule').value === 'zone');
}

function paintBasis() {
  const grid = document.querySelector('#panel-basis .grid');
  const n = shownBlockSize();
  const boxes = cells(grid, n);
  const caption = $('basis-caption');
  if (!hovered || !inspected) {
    caption.innerHTML = 'Basis pattern<br>Point at a coefficient';
    for (const box of boxes) box.style.backgroundColor = css(NEUTRAL);
    return;
  }
  const pattern = zonal.basis(hovered.u, hovered.v);
  pattern.forEach((value, i) => (boxes[i].style.backgroundColor = css(diverging(value, 1, false))));
  const text = inspectorSection.dataset.coefficientTexts.split(' ')[hovered.v * n + hovered.u];
  caption.innerHTML = '';
  const letter = exactFilter(n) ? 'F' : 'c';
  caption.append(`Basis u = ${hovered.u}, v = ${hovered.v}`, document.createElement('br'),
    `${letter}[${hovered.u}][${hovered.v}] = ${text}`);
}

// A coder's row under the coefficients: for jpeg the normalization array Z, the quantized values q
// and q · Z; for allocation the bits of each position and its quantizers' values; coloured as the
// coefficients are, u across and v down. A method has none.
function paintCoder(b) {
  const row = $('panel-coder');
  const grids = b.grids || [];
  row.hidden = grids.length === 0;
  if (row.children.length !== grids.length) {
    row.textContent = '';
    for (let k = 0; k < grids.length; ++k) {
      const figure = document.createElement('figure');
      figure.className = 'panel';
      const grid = document.createElement('div');
      grid.className = 'grid coder';
      figure.append(document.createElement('figcaption'), grid);
      row.appendChild(figure);
    }
  }
  grids.forEach((grid, k) => {
    const figure = row.children[k];
    figure.firstChild.textContent = grid.title;
    const boxes = cells(figure.lastChild, 8);
    grid.cells.forEach((value, i) => {
      const colour = diverging(value, grid.limit, grid.logarithmic);
      boxes[i].style.backgroundColor = css(colour);
      boxes[i].style.color = textOn(colour);
      boxes[i].textContent = String(value);
    });
  });
  const note = $('inspector-note');
  note.hidden = !b.note;
  note.textContent = b.note || '';
}

function paintInspector(b) {
  shown = b;
  const n = shownBlockSize();
  $('inspector-title').textContent = `Block ${b.x0}, ${b.y0}` + (n === 8 ? '' : ` (${n} × ${n})`);
  if (hovered && (hovered.u >= n || hovered.v >= n)) hovered = null;
  paintLevels(document.querySelector('#panel-source .grid'), b.source, false);
  paintLevels(document.querySelector('#panel-result .grid'), b.result, false);
  paintLevels(document.querySelector('#panel-difference .grid'),
    b.result.map((r, i) => r - b.source[i]), true);

  $('kept-caption').textContent = b.keptCaption + channelNote();
  const title = document.querySelector('#panel-coefficients figcaption').firstChild;
  title.textContent = exactFilter(n) ? 'Coefficients F[u][v], u across, v down'
    : `${$('transform').value.toUpperCase()} coefficients c[u][v], u across, v down`;
  const boxes = cells(document.querySelector('#panel-coefficients .grid'), n);
  for (let i = 0; i < n * n; ++i) {
    const u = i % n, v = Math.floor(i / n);
    // |c| ≤ n · 255 for an orthonormal transform: 2040 at 8.
    const colour = diverging(b.coefficients[i], 255 * n, true);
    const box = boxes[i];
    box.dataset.u = u;
    box.dataset.v = v;
    box.textContent = numbered(n) ? b.coefficientTexts[i] : '';
    box.className = '';
    if (b.kept[i]) {
      box.style.backgroundColor = css(colour);
      box.style.color = textOn(colour);
      // The kept set's edge, wherever a kept cell meets one left out: the zone's staircase, or
      // the outline of each kept group under the other rules.
      if (u < n - 1 && !b.kept[i + 1]) box.classList.add('edge-right');
      if (v < n - 1 && !b.kept[i + n]) box.classList.add('edge-bottom');
      if (u > 0 && !b.kept[i - 1]) box.classList.add('edge-left');
      if (v > 0 && !b.kept[i - n]) box.classList.add('edge-top');
    } else {
      box.classList.add('out');
      box.style.backgroundColor = css(mix(colour, [255, 255, 255], 0.75));
      box.style.color = '';
    }
    if (hovered && hovered.u === u && hovered.v === v) box.classList.add('hovered');
  }
  inspectorSection.dataset.coefficientTexts = b.coefficientTexts.join(' ');
  paintBasis();

  const figures = $('inspector-figures');
  figures.textContent = '';
  paintCoder(b);
  for (const line of [b.energy, b.mse, b.psnr, ...(b.bits ? [b.bits] : [])]) {
    const p = document.createElement('div');
    p.textContent = line;
    figures.appendChild(p);
  }
  $('inspector-text').textContent = b.text;
}

function placeFrames() {
  frames.forEach((frame, i) => {
    frame.hidden = !inspected;
    if (!inspected) return;
    const scale = views[i].getBoundingClientRect().width / VIEW || 1;
    frame.style.left = `${(inspected.x0 - 1) * scale}px`;
    frame.style.top = `${(inspected.y0 - 1) * scale}px`;
    frame.style.width = frame.style.height = `${(shownBlockSize() + 2) * scale}px`;
  });
}

export function refreshInspector() {
  if (!inspected || !zonal) return;
  // A new block size: the block of that size holding the one inspected.
  const b = zonal.inspect(inspected.x0, inspected.y0, zone(), keep());
  inspected = {x0: b.x0, y0: b.y0};
  cursor = {...inspected};
  paintInspector(b);
  placeFrames();
}

function inspect(x0, y0, focus) {
  const opening = inspectorSection.hidden;
  inspected = {x0, y0};
  cursor = {x0, y0};
  inspectorSection.hidden = false;
  // On a narrow screen the inspector opens below the views: bring it into sight.
  if (opening) inspectorSection.scrollIntoView({block: 'nearest'});
  refreshInspector();
  placeFrames();
  if (focus) inspectorSection.focus({preventScroll: false});
}

function closeInspector() {
  inspected = null;
  hovered = null;
  inspectorSection.hidden = true;
  placeFrames();
}

function step(dx, dy) {
  const n = shownBlockSize();
  const clamp = (v) => Math.min(lastBlock(n), Math.max(0, v));
  const at = inspected || cursor;
  inspect(clamp(at.x0 + dx * n), clamp(at.y0 + dy * n), false);
}

const arrows = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};

function inspectorKeys(event) {
  if (event.key in arrows && inspected) {
    event.preventDefault();
    step(...arrows[event.key]);
  } else if (event.key === 'Escape' && inspected) {
    event.preventDefault();
    const view = event.currentTarget === inspectorSection ? views[0] : event.currentTarget;
    closeInspector();
    view.focus();
  } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'c' && inspected) {
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) return; // a selection copies itself
    event.preventDefault();
    copyText($('inspector-text').textContent);
  }
}

for (const canvas of views) {
  canvas.addEventListener('click', (event) => {
    const block = blockAt(canvas, event);
    inspect(block.x0, block.y0, false);
  });
  canvas.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && !inspected) {
      event.preventDefault();
      inspect(cursor.x0, cursor.y0, false);
    } else {
      inspectorKeys(event);
    }
  });
}
inspectorSection.addEventListener('keydown', inspectorKeys);
$('inspector-close').addEventListener('click', () => {
  closeInspector();
  views[0].focus();
});
$('inspector-copy').addEventListener('click', () => copyText($('inspector-text').textContent));

const coefficientGrid = document.querySelector('#panel-coefficients .grid');

function hover(u, v) {
  hovered = u === null ? null : {u, v};
  for (const box of coefficientGrid.children) {
    box.classList.toggle('hovered', hovered !== null &&
      Number(box.dataset.u) === u && Number(box.dataset.v) === v);
  }
  paintBasis();
}

// Your own mask: a coder's block has no keptMask (it keeps what its quantizer leaves).
function toggleCell(u, v) {
  if (!shown || !shown.keptMask) return;
  toggleMask(shown.keptMask, u, v);
}

coefficientGrid.addEventListener('pointerover', (event) => {
  const box = event.target.closest('.coefficients > div');
  if (box) hover(Number(box.dataset.u), Number(box.dataset.v));
});
coefficientGrid.addEventListener('pointerleave', () => {
  if (document.activeElement !== coefficientGrid) hover(null);
});
coefficientGrid.addEventListener('click', (event) => {
  const box = event.target.closest('.coefficients > div');
  if (box) toggleCell(Number(box.dataset.u), Number(box.dataset.v));
});
// With the keyboard: the grid takes the focus once; the arrows then choose a coefficient (not the
// block), and Space or Enter puts it into the mask or takes it out.
coefficientGrid.addEventListener('focus', () => {
  if (!hovered) hover(0, 0);
});
coefficientGrid.addEventListener('blur', () => hover(null));
coefficientGrid.addEventListener('keydown', (event) => {
  if (event.key in arrows && !event.ctrlKey && !event.metaKey && !event.altKey) {
    event.preventDefault();
    event.stopPropagation();
    const [du, dv] = arrows[event.key];
    const at = hovered || {u: 0, v: 0};
    const last = shownBlockSize() - 1;
    hover(Math.min(last, Math.max(0, at.u + du)), Math.min(last, Math.max(0, at.v + dv)));
  } else if ((event.key === ' ' || event.key === 'Enter') && hovered) {
    event.preventDefault();
    event.stopPropagation();
    toggleCell(hovered.u, hovered.v);
  }
});
window.addEventListener('resize', placeFrames);
