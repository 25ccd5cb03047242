// The block inspector: a block of either view taken apart (its source and result levels, their
// difference, the coefficients and which were kept, the basis pattern under the pointer, the
// figures and the numbers as text), opened by a click or Enter on a view, moved by the arrows,
// closed by Escape, copied by Ctrl+C. The frames on the views mark the block inspected.
import {$, BLOCK, LAST_BLOCK, VIEW, copyText, zonal} from './page.js';
import {keep} from './methods.js';
import {views, zone} from './views.js';

const frames = Array.from(document.querySelectorAll('.view .frame'));
const inspectorSection = $('inspector');

let inspected = null; // {x0, y0} while the inspector is open
let cursor = {x0: 0, y0: 0}; // the block Enter inspects
let hovered = null; // {u, v} under the pointer in the coefficients

function blockAt(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) * VIEW) / box.width);
  const y = Math.floor(((event.clientY - box.top) * VIEW) / box.height);
  const origin = (v) => Math.min(LAST_BLOCK, Math.max(0, Math.floor(v / BLOCK) * BLOCK));
  return {x0: origin(x), y0: origin(y)};
}

function cells(grid, count) {
  if (grid.children.length !== count) {
    grid.textContent = '';
    for (let i = 0; i < count; ++i) grid.appendChild(document.createElement('div'));
  }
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

function paintLevels(grid, values, signed) {
  const boxes = cells(grid, 64);
  values.forEach((value, i) => {
    const colour = signed ? diverging(value, 255, true) : [value, value, value];
    boxes[i].style.backgroundColor = css(colour);
    boxes[i].style.color = textOn(colour);
    boxes[i].textContent = signed && value > 0 ? `+${value}` : String(value);
  });
}

function paintBasis() {
  const grid = document.querySelector('#panel-basis .grid');
  const boxes = cells(grid, 64);
  const caption = $('basis-caption');
  if (!hovered || !inspected) {
    caption.innerHTML = 'Basis pattern<br>Point at a coefficient';
    for (const box of boxes) box.style.backgroundColor = css(NEUTRAL);
    return;
  }
  const pattern = zonal.basis(hovered.u, hovered.v);
  pattern.forEach((value, i) => (boxes[i].style.backgroundColor = css(diverging(value, 1, false))));
  const text = inspectorSection.dataset.coefficientTexts.split(' ')[hovered.v * 8 + hovered.u];
  caption.innerHTML = '';
  caption.append(`Basis u = ${hovered.u}, v = ${hovered.v}`, document.createElement('br'),
    `F[${hovered.u}][${hovered.v}] = ${text}`);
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
    const boxes = cells(figure.lastChild, 64);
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
  $('inspector-title').textContent = `Block ${b.x0}, ${b.y0}`;
  paintLevels(document.querySelector('#panel-source .grid'), b.source, false);
  paintLevels(document.querySelector('#panel-result .grid'), b.result, false);
  paintLevels(document.querySelector('#panel-difference .grid'),
    b.result.map((r, i) => r - b.source[i]), true);

  $('kept-caption').textContent = b.keptCaption;
  const boxes = cells(document.querySelector('#panel-coefficients .grid'), 64);
  for (let i = 0; i < 64; ++i) {
    const u = i % 8, v = Math.floor(i / 8);
    const colour = diverging(b.coefficients[i], 2040, true);
    const box = boxes[i];
    box.dataset.u = u;
    box.dataset.v = v;
    box.textContent = b.coefficientTexts[i];
    box.className = '';
    if (b.kept[i]) {
      box.style.backgroundColor = css(colour);
      box.style.color = textOn(colour);
      // The kept set's edge, wherever a kept cell meets one left out: the zone's staircase, or
      // the outline of each kept group under the other rules.
      if (u < 7 && !b.kept[i + 1]) box.classList.add('edge-right');
      if (v < 7 && !b.kept[i + 8]) box.classList.add('edge-bottom');
      if (u > 0 && !b.kept[i - 1]) box.classList.add('edge-left');
      if (v > 0 && !b.kept[i - 8]) box.classList.add('edge-top');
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
    frame.style.width = frame.style.height = `${(BLOCK + 2) * scale}px`;
  });
}

export function refreshInspector() {
  if (!inspected || !zonal) return;
  paintInspector(zonal.inspect(inspected.x0, inspected.y0, zone(), keep()));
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
  const clamp = (v) => Math.min(LAST_BLOCK, Math.max(0, v));
  const at = inspected || cursor;
  inspect(clamp(at.x0 + dx * BLOCK), clamp(at.y0 + dy * BLOCK), false);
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
coefficientGrid.addEventListener('pointerover', (event) => {
  const box = event.target.closest('.coefficients > div');
  if (!box) return;
  hovered = {u: Number(box.dataset.u), v: Number(box.dataset.v)};
  for (const other of coefficientGrid.children) other.classList.toggle('hovered', other === box);
  paintBasis();
});
coefficientGrid.addEventListener('pointerleave', () => {
  hovered = null;
  for (const other of coefficientGrid.children) other.classList.remove('hovered');
  paintBasis();
});
window.addEventListener('resize', placeFrames);
