// Draws a chart the core has laid out (Compare's: compare_bindings.cpp) into an SVG element (its
// title goes in the caption above): the plot's frame and grid, the axes' ticks, labels and titles,
// each curve with its colour and line, the points off the scale with their labels, a dashed line
// at K, the marked points, your own mask's star, and the legend in the corner the core names (or
// the opposite one, where it would hide the star). Every value and every place along an axis (0 … 1) comes
// from the core; this only sets them on the plot's rectangle. Each curve's points, as the core
// gave them, are in its data-points attribute ("x:value" pairs), for scripts that read the chart.
const SVG_NS = 'http://www.w3.org/2000/svg';

// The plot's rectangle in the chart's viewBox (460 × 360).
const PLOT = {left: 56, right: 448, top: 12, bottom: 306};

function svgNode(name, attributes, text) {
  const node = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// A five-pointed star of radius 1 around (0, 0), point up: the mask's marker, scaled to its size.
const STAR = [[0, -1], [0.225, -0.309], [0.951, -0.309], [0.363, 0.118], [0.588, 0.809],
  [0, 0.382], [-0.588, 0.809], [-0.363, 0.118], [-0.951, -0.309], [-0.225, -0.309]];
const STAR_RADIUS = 9;

function star(x, y, radius, colour) {
  return svgNode('polygon', {
    points: STAR.map(([sx, sy]) => `${x + sx * radius},${y + sy * radius}`).join(' '),
    fill: colour, stroke: '#000', 'stroke-width': 1, class: 'chart-mask',
  });
}

const across = (at) => PLOT.left + (PLOT.right - PLOT.left) * at;
const up = (at) => PLOT.bottom - (PLOT.bottom - PLOT.top) * at;

export function drawChart(target, chart) {
  target.textContent = '';
  const clipId = `${target.id}-plot`;
  const defs = svgNode('defs', {});
  const clip = svgNode('clipPath', {id: clipId});
  clip.appendChild(svgNode('rect', {x: PLOT.left, y: PLOT.top, width: PLOT.right - PLOT.left,
    height: PLOT.bottom - PLOT.top}));
  defs.appendChild(clip);
  target.appendChild(defs);

  const grid = svgNode('g', {class: 'chart-grid'});
  for (const at of chart.xMinor) {
    grid.appendChild(svgNode('line', {x1: across(at), x2: across(at), y1: PLOT.top, y2: PLOT.bottom,
      class: 'minor'}));
  }
  for (const tick of chart.xTicks) {
    grid.appendChild(svgNode('line', {x1: across(tick.at), x2: across(tick.at), y1: PLOT.top,
      y2: PLOT.bottom}));
    target.appendChild(svgNode('text', {x: across(tick.at), y: PLOT.bottom + 15,
      'text-anchor': 'middle'}, tick.label));
  }
  for (const tick of chart.yTicks) {
    grid.appendChild(svgNode('line', {x1: PLOT.left, x2: PLOT.right, y1: up(tick.at),
      y2: up(tick.at)}));
    target.appendChild(svgNode('text', {x: PLOT.left - 5, y: up(tick.at) + 4,
      'text-anchor': 'end'}, tick.label));
  }
  target.appendChild(grid);
  target.appendChild(svgNode('rect', {x: PLOT.left, y: PLOT.top, width: PLOT.right - PLOT.left,
    height: PLOT.bottom - PLOT.top, class: 'chart-frame'}));
  target.appendChild(svgNode('text', {x: (PLOT.left + PLOT.right) / 2, y: PLOT.bottom + 36,
    'text-anchor': 'middle', class: 'axis-title'}, chart.xTitle));
  const middle = (PLOT.top + PLOT.bottom) / 2;
  target.appendChild(svgNode('text', {x: 14, y: middle, 'text-anchor': 'middle',
    transform: `rotate(-90 14 ${middle})`, class: 'axis-title'}, chart.yTitle));

  const curves = svgNode('g', {'clip-path': `url(#${clipId})`});
  if (chart.marker !== null) {
    curves.appendChild(svgNode('line', {x1: across(chart.marker), x2: across(chart.marker),
      y1: PLOT.top, y2: PLOT.bottom, class: 'chart-marker'}));
  }
  for (const series of chart.series) {
    const line = svgNode('polyline', {
      points: series.points.map((p) => `${across(p[2])},${up(p[3])}`).join(' '),
      fill: 'none', stroke: series.colour, 'stroke-width': series.width,
      'stroke-linejoin': 'round', class: 'series',
      'data-curve': series.id, 'data-points': series.points.map((p) => `${p[0]}:${p[1]}`).join(' '),
    });
    if (series.dash) line.setAttribute('stroke-dasharray', series.dash);
    curves.appendChild(line);
    if (series.pointsShown) {
      for (const p of series.points) {
        curves.appendChild(svgNode('circle', {cx: across(p[2]), cy: up(p[3]), r: 3,
          fill: series.colour}));
      }
    }
  }
  target.appendChild(curves);
  // Points off the scale and the marked points sit on the plot's edge: drawn unclipped.
  for (const point of chart.edge) {
    target.appendChild(svgNode('circle', {cx: across(point.x), cy: up(point.y), r: 4,
      class: 'chart-edge'}));
    if (point.label) {
      target.appendChild(svgNode('text', {x: across(point.x) - 7, y: up(point.y) + 4,
        'text-anchor': 'end', class: 'chart-edge-label'}, point.label));
    }
  }
  if (chart.mask) {
    const p = chart.mask.point;
    const marker = star(across(p[2]), up(p[3]), STAR_RADIUS, chart.mask.colour);
    marker.setAttribute('data-point', `${p[0]}:${p[1]}`);
    target.appendChild(marker);
  }
  for (const p of chart.marks) {
    target.appendChild(svgNode('circle', {cx: across(p[2]), cy: up(p[3]), r: 4.5,
      class: 'chart-mark', 'data-point': `${p[0]}:${p[1]}`}));
  }
  drawLegend(target, chart);
}

// The legend: a line of each curve's colour and dash beside its name, in the corner named.
function drawLegend(target, chart) {
  const lines = chart.series.length + (chart.mask ? 1 : 0);
  if (lines === 0) return;
  const legend = svgNode('g', {class: 'chart-legend'});
  const box = svgNode('rect', {x: 0, y: 0, width: 0, height: 0});
  legend.appendChild(box);
  const lineHeight = 15;
  const names = chart.series.map((series, i) => {
    const y = 12 + i * lineHeight;
    const sample = svgNode('line', {x1: 8, x2: 30, y1: y - 4, y2: y - 4, stroke: series.colour,
      'stroke-width': series.width});
    if (series.dash) sample.setAttribute('stroke-dasharray', series.dash);
    legend.appendChild(sample);
    const name = svgNode('text', {x: 36, y}, series.name);
    legend.appendChild(name);
    return name;
  });
  if (chart.mask) {
    const y = 12 + chart.series.length * lineHeight;
    legend.appendChild(star(19, y - 4, 6, chart.mask.colour));
    const name = svgNode('text', {x: 36, y}, chart.mask.name);
    legend.appendChild(name);
    names.push(name);
  }
  target.appendChild(legend);
  const widest = Math.max(...names.map((name) => name.getComputedTextLength()));
  const width = 36 + widest + 8;
  const height = lines * lineHeight + 6;
  box.setAttribute('width', width);
  box.setAttribute('height', height);
  let [vertical, horizontal] = chart.legend.split('-');
  const place = () => [horizontal === 'left' ? PLOT.left + 8 : PLOT.right - width - 8,
    vertical === 'top' ? PLOT.top + 8 : PLOT.bottom - height - 8];
  let [x, y] = place();
  // Your mask is one point, wherever its K and figure put it: where the legend would hide it,
  // the legend takes the opposite corner.
  if (chart.mask) {
    const p = chart.mask.point;
    const [mx, my, reach] = [across(p[2]), up(p[3]), STAR_RADIUS + 2];
    if (mx + reach > x && mx - reach < x + width && my + reach > y && my - reach < y + height) {
      vertical = vertical === 'top' ? 'bottom' : 'top';
      horizontal = horizontal === 'left' ? 'right' : 'left';
      [x, y] = place();
    }
  }
  legend.setAttribute('transform', `translate(${x} ${y})`);
}
