// The page's script: wires the controls to the core (built into WebAssembly as createZonal) and
// shows what the core hands back. It holds no maths: pictures, passes, figures, numbers and
// messages come from the core; this moves bytes in and pixels out, and draws.
'use strict';

(function () {
  const VIEW = 400; // both views, and the area the pass covers
  const BLOCK = 8;
  const LAST_BLOCK = VIEW - BLOCK;

  const $ = (id) => document.getElementById(id);
  const slider = $('n');
  const number = $('n-value');
  const processButton = $('process');
  const views = [$('source'), $('result')];
  const frames = Array.from(document.querySelectorAll('.view .frame'));
  const progress = $('progress');
  const openInput = $('open');
  const errorBox = $('error');
  const inspectorSection = $('inspector');

  let zonal = null; // the core
  let pictureName = 'demo.bmp';
  let passZone = null; // N of the last pass since the picture was loaded
  let inspected = null; // {x0, y0} while the inspector is open
  let cursor = {x0: 0, y0: 0}; // the block Enter inspects
  let hovered = null; // {u, v} under the pointer in the coefficients
  let sweep = null;
  let returnFocus = null;
  let opens = 0;

  function setState(state) {
    document.body.dataset.state = state;
  }

  function zone() {
    return Number(slider.value);
  }

  // K, the coefficients a block keeps under a rule other than the zone: 0 … 64.
  const keepInput = $('k');
  function keep() {
    const k = Math.round(Number(keepInput.value));
    return Number.isFinite(k) ? Math.min(64, Math.max(0, k)) : 10;
  }
  function zoneRule() {
    return $('rule').value === 'zone';
  }

  // ----- Moving pixels -----

  function draw(canvas, pointer) {
    const bytes = new Uint8ClampedArray(zonal.HEAPU8.buffer, pointer, VIEW * VIEW * 4).slice();
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, VIEW, VIEW);
    context.putImageData(new ImageData(bytes, VIEW, VIEW), 0, 0);
  }

  function showViews() {
    draw(views[0], zonal.sourcePixels());
    draw(views[1], zonal.resultPixels());
  }

  function copyIn(bytes) {
    const pointer = zonal.inputBuffer(bytes.length);
    zonal.HEAPU8.set(bytes, pointer);
  }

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

  // ----- Errors: the desktop's message in a box over the window -----

  function showError(text) {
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

  // Opens `blob` called `name`. A file that can't be read shows its message; both views are then
  // kept as they were.
  async function openPicture(blob, name) {
    setState('loading');
    try {
      let bytes;
      try {
        bytes = new Uint8Array(await blob.arrayBuffer());
      } catch (failure) {
        showError(zonal.cannotOpenMessage(name, String(failure && failure.message)));
        return false;
      }
      copyIn(bytes);
      bytes = null;
      const opened = zonal.openFile(name);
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
        copyIn(picture.data);
        const error = zonal.sourceFromRgba(picture.width, picture.height);
        if (error) {
          showError(error);
          return false;
        }
      }
      pictureName = name;
      passZone = null;
      $('picture-name').textContent = name;
      showViews();
      refreshInspector();
      // The curve's 15 passes come once the picture shows.
      setTimeout(refreshCurve, 0);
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

  // ----- Slider, "Process", progress bar -----

  function zoneChanged() {
    number.textContent = String(zone());
    slider.setAttribute('aria-valuetext', `N = ${zone()}: ${zonal ? zonal.keptText(zone()) : ''}`);
    refreshInspector();
    markCurve();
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

  processButton.addEventListener('click', () => {
    progress.value = zonal.process(zone(), keep());
    passZone = zone();
    draw(views[1], zonal.resultPixels());
  });

  $('save').addEventListener('click', () => {
    views[1].toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      const base = pictureName.replace(/\.[^.]*$/, '') || 'result';
      link.download = `${base}-${passZone === null ? 'result' : passZone}.png`;
      link.href = URL.createObjectURL(blob);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  });

  // ----- Copying -----

  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch (failure) {
      // Pages opened from disk may not reach the clipboard's API: the older way still works.
    }
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }

  // ----- The block inspector -----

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
    for (const line of [b.energy, b.mse, b.psnr]) {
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

  function refreshInspector() {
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

  // ----- The quality curve -----

  const SVG = 'http://www.w3.org/2000/svg';
  const CHART = {left: 44, right: 396, top: 26, bottom: 206};

  function svg(name, attributes, text) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    return element;
  }

  function refreshCurve() {
    sweep = zonal.sweep();
    $('curve-text').textContent = sweep.text;
    drawCurve();
  }

  function drawCurve() {
    const chart = $('curve-chart');
    chart.textContent = '';
    if (!sweep) return;
    const rows = sweep.rows;
    const finite = rows.map((r) => r.psnr).filter((p) => Number.isFinite(p));
    const low = Math.floor(Math.min(...finite, 20) / 10) * 10;
    const high = Math.ceil(Math.max(...finite, low + 10) / 10) * 10 + 10; // ∞ sits at the top
    const ssims = rows.map((r) => r.ssim).filter((s) => Number.isFinite(s));
    const ssimLow = Math.min(0, Math.floor(Math.min(...ssims, 1) * 10) / 10);
    const last = rows[rows.length - 1].x;
    const x = (n) => CHART.left + ((CHART.right - CHART.left) * n) / last;
    const yPsnr = (p) =>
      CHART.bottom - ((CHART.bottom - CHART.top) * ((Number.isFinite(p) ? p : high) - low)) / (high - low);
    const ySsim = (s) => CHART.bottom - ((CHART.bottom - CHART.top) * (s - ssimLow)) / (1 - ssimLow);

    const axes = svg('g', {stroke: '#999', 'stroke-width': 1, fill: 'none'});
    axes.appendChild(svg('rect', {x: CHART.left, y: CHART.top, width: CHART.right - CHART.left,
      height: CHART.bottom - CHART.top}));
    chart.appendChild(axes);
    for (let p = low; p <= high; p += 10) {
      const label = p === high ? '∞' : String(p);
      chart.appendChild(svg('line', {x1: CHART.left - 4, x2: CHART.left, y1: yPsnr(p), y2: yPsnr(p), stroke: '#999'}));
      chart.appendChild(svg('text', {x: CHART.left - 6, y: yPsnr(p) + 4, 'text-anchor': 'end'}, label));
    }
    for (let i = 0; i <= 4; ++i) {
      const s = ssimLow + ((1 - ssimLow) * i) / 4;
      chart.appendChild(svg('line', {x1: CHART.right, x2: CHART.right + 4, y1: ySsim(s), y2: ySsim(s), stroke: '#999'}));
      chart.appendChild(svg('text', {x: CHART.right + 6, y: ySsim(s) + 4}, s.toFixed(2)));
    }
    for (const r of rows) {
      if (!sweep.zone && r.x % 8 !== 0) continue;
      chart.appendChild(svg('text', {x: x(r.x), y: CHART.bottom + 14, 'text-anchor': 'middle'}, String(r.x)));
      if (sweep.zone) {
        chart.appendChild(svg('text', {x: x(r.x), y: CHART.bottom + 26, 'text-anchor': 'middle', fill: '#777'}, String(r.kept)));
      }
    }
    chart.appendChild(svg('text', {x: CHART.left - 40, y: CHART.bottom + 14}, sweep.zone ? 'N' : 'K'));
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

  function markCurve() {
    const mark = $('curve-mark');
    if (!sweep || !mark) return;
    const rows = sweep.rows;
    const parameter = sweep.zone ? zone() : keep();
    const row = rows.find((r) => r.x === parameter) || rows[rows.length - 1];
    const at = CHART.left + ((CHART.right - CHART.left) * row.x) / rows[rows.length - 1].x;
    mark.setAttribute('x1', at);
    mark.setAttribute('x2', at);
    $('curve-caption').textContent = row.caption;
  }

  // The method: a transform and a rule, and K for the rules other than the zone. It applies to
  // "Process", the inspector and the curve, as the slider does.
  function methodChanged() {
    zonal.setMethod($('transform').value, $('rule').value);
    keepInput.disabled = zoneRule();
    refreshInspector();
    refreshCurve();
  }
  $('transform').addEventListener('change', methodChanged);
  $('rule').addEventListener('change', methodChanged);
  keepInput.addEventListener('input', () => {
    refreshInspector();
    markCurve();
  });

  $('curve-copy').addEventListener('click', () => {
    if (sweep) copyText(sweep.text);
  });

  // ----- Start -----

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function start() {
    const bundled = window.ZONAL_BUNDLED; // the single-file page carries everything inline
    zonal = await createZonal(bundled ? {wasmBinary: fromBase64(bundled.wasm)} : {});
    window.zonalCore = zonal; // for scripts and benchmarks driving the page
    let picture;
    try {
      if (bundled) {
        picture = new Blob([fromBase64(bundled.picture)]);
      } else {
        const response = await fetch('demo.bmp');
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        picture = await response.blob();
      }
    } catch (failure) {
      showError(zonal.cannotOpenMessage('demo.bmp', String(failure && failure.message)));
    }
    // The result view is white from the start, as the window's is.
    draw(views[1], zonal.resultPixels());
    zoneChanged();
    if (picture) await openPicture(picture, 'demo.bmp');
    document.body.dataset.shownAt = String(performance.now());
    setState('ready');
  }

  start();
})();
