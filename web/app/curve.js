// The quality curve: PSNR and SSIM for every N (or every K under the other rules) from the core's
// sweep, drawn in SVG, with a mark at the slider's N or the method's K and its figures in the
// caption; "Copy" gives the sweep as the table zonal-cli prints. For a coder it is its rate curve,
// PSNR and SSIM against bits per pixel at each Q or B, marked at the coder's, and "Copy" gives
// those rows of zonal-cli --rd's table.
import {$, copyText, zonal} from './page.js';
import {coderParameter} from './coders.js';
import {channelNote} from './luma.js';
import {keep} from './methods.js';
import {zone} from './views.js';
import {ask} from './work.js';

const SVG = 'http://www.w3.org/2000/svg';
const CHART = {left: 44, right: 396, top: 26, bottom: 206};

let sweep = null;

function svg(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// The curve's passes (or a coder's codings) run in the worker; the newest curve asked is drawn.
export function refreshCurve() {
  return ask('curve', 'sweep').then((made) => {
    if (!made) return;
    sweep = made;
    $('curve-text').textContent = sweep.text;
    drawCurve();
  });
}

function drawCurve() {
  const chart = $('curve-chart');
  chart.textContent = '';
  if (!sweep) return;
  const rows = sweep.rows;
  const finite = rows.map((r) => r.psnr).filter((p) => Number.isFinite(p));
  const exact = finite.length < rows.length; // a row without error: ∞ sits at the top
  const low = Math.floor(Math.min(...finite, 20) / 10) * 10;
  const high = Math.ceil(Math.max(...finite, low + 10) / 10) * 10 + (exact ? 10 : 0);
  const ssims = rows.map((r) => r.ssim).filter((s) => Number.isFinite(s));
  const ssimLow = Math.min(0, Math.floor(Math.min(...ssims, 1) * 10) / 10);
  const last = axisEnd(rows);
  const x = (n) => CHART.left + ((CHART.right - CHART.left) * n) / last;
  const yPsnr = (p) =>
    CHART.bottom - ((CHART.bottom - CHART.top) * ((Number.isFinite(p) ? p : high) - low)) / (high - low);
  const ySsim = (s) => CHART.bottom - ((CHART.bottom - CHART.top) * (s - ssimLow)) / (1 - ssimLow);

  const axes = svg('g', {stroke: '#999', 'stroke-width': 1, fill: 'none'});
  axes.appendChild(svg('rect', {x: CHART.left, y: CHART.top, width: CHART.right - CHART.left,
    height: CHART.bottom - CHART.top}));
  chart.appendChild(axes);
  for (let p = low; p <= high; p += 10) {
    const label = p === high && exact ? '∞' : String(p);
    chart.appendChild(svg('line', {x1: CHART.left - 4, x2: CHART.left, y1: yPsnr(p), y2: yPsnr(p), stroke: '#999'}));
    chart.appendChild(svg('text', {x: CHART.left - 6, y: yPsnr(p) + 4, 'text-anchor': 'end'}, label));
  }
  for (let i = 0; i <= 4; ++i) {
    const s = ssimLow + ((1 - ssimLow) * i) / 4;
    chart.appendChild(svg('line', {x1: CHART.right, x2: CHART.right + 4, y1: ySsim(s), y2: ySsim(s), stroke: '#999'}));
    chart.appendChild(svg('text', {x: CHART.right + 6, y: ySsim(s) + 4}, s.toFixed(2)));
  }
  if (sweep.coder) {
    const step = sweep.axisStep;
    for (let i = 0; i * step <= last + 1e-9; ++i) {
      chart.appendChild(svg('text', {x: x(i * step), y: CHART.bottom + 14, 'text-anchor': 'middle'},
        String(Number((i * step).toFixed(2)))));
    }
    chart.appendChild(svg('text', {x: (CHART.left + CHART.right) / 2, y: CHART.bottom + 28,
      'text-anchor': 'middle'}, `bits per pixel (${sweep.coder})`));
  }
  for (const r of sweep.coder ? [] : rows) {
    if (!sweep.zone && r.x % 8 !== 0) continue;
    chart.appendChild(svg('text', {x: x(r.x), y: CHART.bottom + 14, 'text-anchor': 'middle'}, String(r.x)));
    if (sweep.zone) {
      chart.appendChild(svg('text', {x: x(r.x), y: CHART.bottom + 26, 'text-anchor': 'middle', fill: '#777'}, String(r.kept)));
    }
  }
  if (!sweep.coder) chart.appendChild(svg('text', {x: CHART.left - 40, y: CHART.bottom + 14}, sweep.zone ? 'N' : 'K'));
  if (sweep.zone) chart.appendChild(svg('text', {x: CHART.left - 40, y: CHART.bottom + 26}, 'kept'));
  chart.appendChild(svg('text', {x: 4, y: 11, fill: 'var(--blue)'}, 'PSNR dB'));
  chart.appendChild(svg('text', {x: 436, y: 11, 'text-anchor': 'end', fill: 'var(--orange)'}, 'SSIM'));

  const line = (points, colour) =>
    svg('polyline', {points: points.join(' '), fill: 'none', stroke: colour, 'stroke-width': 2});
  chart.appendChild(line(rows.map((r) => `${x(r.x)},${yPsnr(r.psnr)}`), 'var(--blue)'));
  chart.appendChild(line(rows.filter((r) => Number.isFinite(r.ssim)).map((r) => `${x(r.x)},${ySsim(r.ssim)}`), 'var(--orange)'));
  for (const r of rows) {
    chart.appendChild(svg('circle', {cx: x(r.x), cy: yPsnr(r.psnr), r: sweep.zone ? 2.5 : 1.5, fill: 'var(--blue)'}));
    if (Number.isFinite(r.ssim)) chart.appendChild(svg('circle', {cx: x(r.x), cy: ySsim(r.ssim), r: sweep.zone ? 2.5 : 1.5, fill: 'var(--orange)'}));
  }
  chart.appendChild(svg('line', {id: 'curve-mark', x1: 0, x2: 0, y1: CHART.top, y2: CHART.bottom,
    stroke: '#222', 'stroke-dasharray': '4 3', 'stroke-width': 1.5}));
  markCurve();
}

// Where the x axis ends: the last N or K, or for a rate curve where the core's layout puts it.
function axisEnd(rows) {
  return sweep.coder ? sweep.axisEnd : rows[rows.length - 1].x;
}

export function markCurve() {
  const mark = $('curve-mark');
  if (!sweep || !mark) return;
  const rows = sweep.rows;
  let row;
  if (sweep.coder) {
    row = rows[zonal.coderCurveRow(coderParameter())];
  } else {
    const parameter = sweep.zone ? zone() : keep();
    row = rows.find((r) => r.x === parameter) || rows[rows.length - 1];
  }
  const at = CHART.left + ((CHART.right - CHART.left) * row.x) / axisEnd(rows);
  mark.setAttribute('x1', at);
  mark.setAttribute('x2', at);
  // Your own mask has no N or K on the curve: the caption gives its figures instead.
  mark.style.display = sweep.maskCaption ? 'none' : '';
  $('curve-caption').textContent = (sweep.maskCaption || row.caption) + channelNote();
}

$('curve-copy').addEventListener('click', () => {
  if (sweep) copyText(sweep.text);
});
