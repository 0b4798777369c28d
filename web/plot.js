// The dump's values against their byte offset, drawn on a canvas: for each
// pixel column and each channel the least and the greatest value of the
// records it covers, so that a million records draw as fast as a thousand;
// invalid records in a lane of their own under the axis.
//
// The plot is explored as maps are: once it has focus (a click, or Tab) or
// with Ctrl held, the wheel zooms about the pointer by as much as the wheel
// turned, a sideways swipe moves along, and elsewhere the wheel scrolls the
// page. A drag moves along, Shift and a drag zooms to a span, Alt and the
// wheel zooms the values; on a touch screen two fingers pinch and one moves
// along sideways. A click on a point picks its record.
//
// The plot only draws numbers it is given; what a record holds is asked of
// `describe`, which the library answers.

const margin = { left: 64, right: 12, top: 10, bottom: 38 };
const lane = 12; // the lane under the axis where invalid records are marked
const zoomPerPixel = Math.log(1.25) / 100; // 100 pixels of wheel zoom by 1.25
const fewestRecords = 4; // the narrowest view
const clickSlop = 4; // pixels a pointer may move and still click
// The widest view drawn from the records themselves, not the pyramid,
// unless the page holds all of them.
const rawSpan = 1 << 16;

// Round steps for the ticks of a range: 1, 2 or 5 times a power of ten,
// and whole numbers only when `whole`.
function ticks(low, high, most, whole = false) {
  const span = high - low;
  if (!(span > 0)) {
    return [low];
  }
  const rough = span / most;
  const power = 10 ** Math.floor(Math.log10(rough));
  let step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  if (whole) {
    step = Math.max(1, Math.round(step));
  }
  const out = [];
  for (let i = Math.ceil(low / step); i * step <= high + step * 1e-9; ++i) {
    const t = i * step;
    out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
  }
  return out;
}

const label = (t) => (Math.abs(t) >= 1e6 || (Math.abs(t) < 1e-3 && t !== 0) ? t.toExponential(2) : String(Number(t.toPrecision(6))));

// The colours of the page's scheme, from its style sheet.
function colours(canvas) {
  const style = getComputedStyle(canvas);
  const get = (name) => style.getPropertyValue(name).trim();
  return {
    surface: get('--surface'), text: get('--text'), grid: get('--plot-grid'), axis: get('--plot-axis'),
    invalid: get('--invalid'), accent: get('--accent'), series: get('--plot-series').split(/\s+/),
  };
}

export function createPlot(canvas, { tip, hint }, { rangeChanged, describe, pick }) {
  let data = null; // { count, pyramid, raw(), wants(from, to), skip, stride, channels }
  let first = 0; // the view, in records: record k covers [k, k + 1)
  let last = 0;
  let yView = null; // { low, high } once the values are zoomed; else they follow the view
  let yShown = { low: 0, high: 1 };
  let marked = -1;
  let area = null;
  let gesture = null;
  const pointers = new Map();
  let hintTimer = 0;

  const span = () => last - first;
  const recordAt = (x) => first + ((x - area.left) / area.width) * span();
  const valueAt = (y) => yShown.low + ((area.top + area.height - y) / area.height) * (yShown.high - yShown.low);
  const inArea = (event) => area && event.offsetX >= area.left && event.offsetX <= area.left + area.width &&
    event.offsetY >= area.top && event.offsetY <= area.top + area.height + lane;
  const inView = () => [Math.floor(first), Math.min(data.count, Math.max(Math.floor(first) + 1, Math.ceil(last)))];

  function setView(from, to) {
    const count = data ? data.count : 0;
    const width = Math.min(Math.max(to - from, Math.min(count, fewestRecords)), count);
    first = Math.min(Math.max(from, 0), count - width);
    last = first + width;
    draw();
    rangeChanged(...(data ? inView() : [0, 0]));
  }
  // Zooms by `factor` (below 1 zooms in) about record position `at`.
  const zoom = (factor, at) => setView(at - (at - first) * factor, at + (last - at) * factor);
  const pan = (records) => setView(first + records, last + records);
  function zoomValues(factor, at = (yShown.low + yShown.high) / 2) {
    yView = { low: at - (at - yShown.low) * factor, high: at + (yShown.high - at) * factor };
    draw();
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const g = canvas.getContext('2d');
    const c = colours(canvas);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = c.surface;
    g.fillRect(0, 0, width, height);
    area = { left: margin.left, top: margin.top, width: Math.max(1, width - margin.left - margin.right),
      height: Math.max(1, height - margin.top - margin.bottom - lane) };
    Object.assign(canvas.dataset, { plotLeft: area.left, plotTop: area.top, plotWidth: area.width, plotHeight: area.height,
      lane, series: c.series.join(' ') });
    if (!data || data.count === 0 || last <= first) {
      canvas.dataset.first = canvas.dataset.last = '0';
      delete canvas.dataset.yMin;
      delete canvas.dataset.yMax;
      return;
    }
    const k = data.channels;
    const columns = Math.max(1, Math.round(area.width * ratio));
    const perColumn = columns / span();
    const [from, to] = inView();
    // For each column and channel: the least, greatest, first and last
    // value, and whether the line comes into it from the column before.
    const low = new Float64Array(columns * k).fill(Infinity);
    const high = new Float64Array(columns * k).fill(-Infinity);
    const start = new Float64Array(columns * k);
    const end = new Float64Array(columns * k);
    const joined = new Uint8Array(columns * k);
    const bad = new Uint8Array(columns);
    let yLow = Infinity;
    let yHigh = -Infinity;
    // The records themselves where the page holds them and the view is
    // narrow enough; else the pyramid's buckets, a few a column.
    const held = data.raw();
    const raw = held !== null && from >= held.first && to <= held.first + held.count &&
      (to - from <= rawSpan || held.count === data.count);
    if (!raw && to - from <= rawSpan) {
      data.wants(from, to);
    }
    canvas.dataset.drawnFrom = raw ? 'records' : 'pyramid';
    if (raw) {
      const values = held.values();
      const valid = held.valid();
      const base = held.first;
      const broken = new Uint8Array(k);
      for (let r = from; r < to; ++r) {
        const ch = r % k;
        if (!valid[r - base]) {
          broken[ch] = 1;
          const a = Math.max(0, Math.floor((r - first) * perColumn));
          const b = Math.min(columns, Math.max(a + 1, Math.ceil((r + 1 - first) * perColumn)));
          for (let col = a; col < b; ++col) bad[col] = 1;
          continue;
        }
        const col = Math.floor((r + 0.5 - first) * perColumn);
        if (col < 0 || col >= columns) continue;
        const i = col * k + ch;
        const v = values[r - base];
        if (low[i] > high[i]) {
          start[i] = v;
          joined[i] = broken[ch] ? 0 : 1;
        }
        broken[ch] = 0;
        if (v < low[i]) low[i] = v;
        if (v > high[i]) high[i] = v;
        end[i] = v;
        if (v < yLow) yLow = v;
        if (v > yHigh) yHigh = v;
      }
    } else {
      const pyramid = data.pyramid;
      const pk = pyramid.k;
      const perRecord = span() / columns;
      let L = 0;
      while (pyramid.levels[L + 1]?.size > 0 && pyramid.records(L + 1) <= perRecord) ++L;
      const level = pyramid.levels[L] ?? { size: 0 };
      const s = pyramid.records(L);
      for (let col = 0; col < columns; ++col) {
        const a = Math.max(from, first + col * perRecord);
        const b = Math.min(to, first + (col + 1) * perRecord);
        if (!(b > a)) continue;
        const b0 = Math.floor(a / s);
        const b1 = Math.min(level.size, Math.max(b0 + 1, Math.ceil(b / s)));
        for (let bb = b0; bb < b1; ++bb) {
          bad[col] |= level.bad[bb];
          for (let ch = 0; ch < pk; ++ch) {
            const i = col * k + (ch % k);
            const lo = level.min[bb * pk + ch];
            const hi = level.max[bb * pk + ch];
            if (lo < low[i]) low[i] = lo;
            if (hi > high[i]) high[i] = hi;
          }
        }
        for (let ch = 0; ch < k; ++ch) {
          const i = col * k + ch;
          if (!(low[i] <= high[i])) continue;
          start[i] = end[i] = (low[i] + high[i]) / 2;
          joined[i] = col > 0 && !bad[col] && !bad[col - 1] ? 1 : 0;
          if (low[i] < yLow) yLow = low[i];
          if (high[i] > yHigh) yHigh = high[i];
        }
      }
    }
    if (yLow > yHigh) {
      yLow = 0;
      yHigh = 1;
    }
    const pad = yHigh > yLow ? (yHigh - yLow) * 0.05 : Math.max(Math.abs(yLow) * 0.1, 1);
    yShown = yView ?? { low: yLow - pad, high: yHigh + pad };
    const { low: yMin, high: yMax } = yShown;
    const y = (v) => area.top + area.height - ((v - yMin) / (yMax - yMin)) * area.height;
    const x = (col) => area.left + (col + 0.5) / ratio;
    const offsetX = (o) => area.left + (((o - data.skip) / data.stride - first) / span()) * area.width;
    Object.assign(canvas.dataset, { first: from, last: to, viewFirst: first, viewLast: last, yMin, yMax,
      xFirst: data.skip + from * data.stride, xLast: data.skip + (to - 1) * data.stride, channels: k });

    // Grid and axes; the offsets' ticks fall on round offsets.
    g.font = '11px system-ui, sans-serif';
    g.lineWidth = 1;
    g.fillStyle = c.text;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    for (const t of ticks(yMin, yMax, Math.max(2, Math.floor(area.height / 40)))) {
      g.strokeStyle = c.grid;
      g.beginPath();
      g.moveTo(area.left, Math.round(y(t)) + 0.5);
      g.lineTo(area.left + area.width, Math.round(y(t)) + 0.5);
      g.stroke();
      g.fillText(label(t), area.left - 6, y(t));
    }
    const axisY = area.top + area.height;
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const offsetLow = data.skip + first * data.stride;
    const offsetHigh = data.skip + last * data.stride;
    const xTicks = ticks(offsetLow, offsetHigh, Math.max(2, Math.floor(area.width / 90)), true)
      .filter((t) => offsetX(t) >= area.left - 0.5 && offsetX(t) <= area.left + area.width + 0.5);
    canvas.dataset.xTicks = xTicks.join(' ');
    for (const t of xTicks) {
      const tx = offsetX(t);
      const half = g.measureText(String(t)).width / 2;
      g.fillText(String(t), Math.min(tx, width - half - 1), axisY + lane + 4);
      g.strokeStyle = c.axis;
      g.beginPath();
      g.moveTo(Math.round(tx) + 0.5, axisY + lane);
      g.lineTo(Math.round(tx) + 0.5, axisY + lane + 3);
      g.stroke();
    }
    g.strokeStyle = c.axis;
    g.strokeRect(area.left + 0.5, area.top + 0.5, area.width - 1, area.height);
    g.fillText('byte offset', area.left + area.width / 2, axisY + lane + 20);

    // Each channel: each column from its least to its greatest value, and a
    // line from the column before, unless an invalid record broke it.
    g.save();
    g.beginPath();
    g.rect(area.left, area.top, area.width, area.height);
    g.clip();
    const dots = (to - from) * 3 < columns * k;
    for (let ch = 0; ch < k; ++ch) {
      const colour = c.series[ch % c.series.length];
      g.fillStyle = colour;
      g.strokeStyle = colour;
      g.lineWidth = 1.5;
      g.beginPath();
      let before = -1;
      for (let col = 0; col < columns; ++col) {
        const i = col * k + ch;
        if (!(low[i] <= high[i])) continue;
        if (before >= 0 && joined[i]) {
          g.moveTo(x(before), y(end[before * k + ch]));
          g.lineTo(x(col), y(start[i]));
        }
        const top = Math.floor(y(high[i]) - 0.75);
        g.fillRect(x(col) - 0.75, top, 1.5, Math.max(1.5, y(low[i]) - top + 0.75));
        if (dots) {
          g.fillRect(x(col) - 2.5, y(end[i]) - 2.5, 5, 5);
        }
        before = col;
      }
      g.stroke();
    }
    g.restore();

    // Invalid records, in their lane, named at its left.
    g.fillStyle = c.invalid;
    for (let col = 0; col < columns; ++col) {
      if (bad[col]) {
        let run = col;
        while (run + 1 < columns && bad[run + 1]) ++run;
        g.fillRect(area.left + col / ratio, axisY + 2, Math.max(1.5, (run + 1 - col) / ratio), lane - 3);
        col = run;
      }
    }
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    g.font = '10px system-ui, sans-serif';
    g.fillText('invalid', area.left - 6, axisY + lane / 2 + 0.5);

    // The picked record.
    if (marked >= from && marked < to) {
      const mx = Math.round(area.left + ((marked + 0.5 - first) / span()) * area.width) + 0.5;
      g.strokeStyle = c.text;
      g.setLineDash([4, 3]);
      g.beginPath();
      g.moveTo(mx, area.top);
      g.lineTo(mx, axisY + lane);
      g.stroke();
      g.setLineDash([]);
    }
    if (gesture?.kind === 'span' && Math.abs(gesture.to - gesture.x0) > 0) {
      g.globalAlpha = 0.18;
      g.fillStyle = c.accent;
      g.fillRect(Math.min(gesture.x0, gesture.to), area.top, Math.abs(gesture.to - gesture.x0), area.height);
      g.globalAlpha = 1;
    }
  }

  function showHint() {
    hint.hidden = false;
    clearTimeout(hintTimer);
    hintTimer = setTimeout(() => { hint.hidden = true; }, 1500);
  }

  canvas.addEventListener('wheel', (event) => {
    if (!data || !area) return;
    if (document.activeElement !== canvas && !event.ctrlKey && !event.metaKey) {
      showHint();
      return; // the page scrolls
    }
    event.preventDefault();
    hint.hidden = true;
    const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? area.width : 1;
    let dx = event.deltaX * unit;
    let dy = event.deltaY * unit;
    if (event.shiftKey && dx === 0) {
      [dx, dy] = [dy, 0];
    }
    if (event.altKey) {
      zoomValues(Math.exp(dy * zoomPerPixel), valueAt(event.offsetY));
    } else if (Math.abs(dx) > Math.abs(dy)) {
      pan((dx / area.width) * span());
    } else {
      zoom(Math.exp(dy * zoomPerPixel), recordAt(event.offsetX));
    }
  }, { passive: false });

  // Pointer events, so that fingers and a pen move and zoom as a mouse does.
  function startGesture(event) {
    const [a, b] = [...pointers.values()];
    if (b) {
      const middle = (a.x + b.x) / 2;
      gesture = { kind: 'pinch', apart: Math.max(Math.abs(a.x - b.x), 24), at: recordAt(middle), span: span(), moved: true };
      return;
    }
    gesture = { kind: event.shiftKey && event.pointerType === 'mouse' ? 'span' : 'pan', x0: a.x, y0: a.y, to: a.x,
      first, last, yView, moved: false };
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (!data || !area || event.button !== 0) return;
    canvas.focus({ preventScroll: true });
    hint.hidden = true;
    tip.hidden = true;
    pointers.set(event.pointerId, { x: event.offsetX, y: event.offsetY });
    canvas.setPointerCapture(event.pointerId);
    startGesture(event);
    if (event.pointerType === 'mouse') {
      event.preventDefault(); // no text selection while dragging
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!data || !area) return;
    if (pointers.has(event.pointerId)) {
      pointers.set(event.pointerId, { x: event.offsetX, y: event.offsetY });
    }
    if (gesture) {
      tip.hidden = true;
      const p = pointers.get(event.pointerId);
      if (!p) return;
      if (gesture.kind === 'pinch') {
        const [a, b] = [...pointers.values()];
        if (!b) return;
        const width = gesture.span * (gesture.apart / Math.max(Math.abs(a.x - b.x), 24));
        const from = gesture.at - (((a.x + b.x) / 2 - area.left) / area.width) * width;
        setView(from, from + width);
        return;
      }
      const dx = p.x - gesture.x0;
      const dy = p.y - gesture.y0;
      gesture.moved ||= Math.hypot(dx, dy) > clickSlop;
      if (!gesture.moved) return;
      if (gesture.kind === 'span') {
        gesture.to = Math.min(Math.max(p.x, area.left), area.left + area.width);
        draw();
        return;
      }
      canvas.classList.add('panning');
      if (gesture.yView) {
        const shift = (dy / area.height) * (gesture.yView.high - gesture.yView.low);
        yView = { low: gesture.yView.low + shift, high: gesture.yView.high + shift };
      }
      const shift = -(dx / area.width) * (gesture.last - gesture.first);
      setView(gesture.first + shift, gesture.last + shift);
      return;
    }
    if (!inArea(event) || last <= first) {
      tip.hidden = true;
      return;
    }
    const k = Math.min(data.count - 1, Math.max(0, Math.floor(recordAt(event.offsetX))));
    tip.textContent = `${describe(k)} · click to show it above`;
    tip.hidden = false;
    const left = Math.min(event.offsetX + 12, canvas.clientWidth - tip.offsetWidth - 4);
    tip.style.left = `${Math.max(0, left)}px`;
    tip.style.top = `${Math.max(0, event.offsetY - tip.offsetHeight - 8)}px`;
    tip.dataset.record = String(k);
  });
  function endPointer(event, cancelled) {
    pointers.delete(event.pointerId);
    canvas.classList.remove('panning');
    const done = gesture;
    gesture = null;
    if (!done) return;
    if (pointers.size > 0) {
      startGesture(event); // a finger of a pinch is still down: it moves along
      gesture.moved = true;
      return;
    }
    if (cancelled) {
      draw();
    } else if (done.kind === 'span' && done.moved && Math.abs(done.to - done.x0) > clickSlop) {
      setView(recordAt(done.x0), recordAt(done.to));
    } else if (!done.moved && done.kind !== 'pinch' && inArea(event)) {
      const k = Math.floor(recordAt(event.offsetX));
      if (k >= 0 && k < data.count) {
        marked = k;
        draw();
        pick(k);
      }
    } else {
      draw();
    }
  }
  canvas.addEventListener('pointerup', (event) => endPointer(event, false));
  canvas.addEventListener('pointercancel', (event) => endPointer(event, true));
  canvas.addEventListener('pointerleave', () => { tip.hidden = true; });
  canvas.addEventListener('dblclick', () => {
    if (data) {
      yView = null;
      setView(0, data.count);
    }
  });
  // From the keyboard: + and - zoom about the middle, the arrows move along
  // and zoom the values, 0 and Home show everything, Escape lets go.
  canvas.addEventListener('keydown', (event) => {
    if (!data) return;
    const middle = (first + last) / 2;
    const moves = {
      '+': () => zoom(0.8, middle),
      '=': () => zoom(0.8, middle),
      '-': () => zoom(1.25, middle),
      ArrowLeft: () => pan(-span() / 5),
      ArrowRight: () => pan(span() / 5),
      ArrowUp: () => zoomValues(0.8),
      ArrowDown: () => zoomValues(1.25),
      0: () => { yView = null; setView(0, data.count); },
      Home: () => { yView = null; setView(0, data.count); },
      Escape: () => canvas.blur(),
    };
    if (moves[event.key]) {
      event.preventDefault();
      moves[event.key]();
    }
  });
  new ResizeObserver(() => draw()).observe(canvas);
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => draw());

  return {
    // New records: the whole range is shown.
    show(next) {
      data = next;
      yView = null;
      marked = -1;
      first = 0;
      last = data ? data.count : 0;
      draw();
      rangeChanged(...(data ? inView() : [0, 0]));
    },
    setChannels(k) {
      if (data) {
        data.channels = k;
        draw();
      }
    },
    // More records of the same reading: a view of all of them stays so.
    grow(next) {
      const all = !data || (first === 0 && last === data.count);
      data = next;
      if (all) {
        first = 0;
        last = data.count;
      }
      draw();
      rangeChanged(...inView());
    },
    redraw: () => draw(),
    // Marks record k and brings it to the middle of the view.
    goTo(k) {
      marked = k;
      const width = span();
      setView(k + 0.5 - width / 2, k + 0.5 + width / 2);
    },
    mark(k) {
      marked = k;
      draw();
    },
    showAll() {
      yView = null;
      setView(0, data ? data.count : 0);
    },
    zoomValues,
    fitValues() {
      yView = null;
      draw();
    },
    // The picture as a PNG file, drawn afresh without a gesture's marks.
    png() {
      draw();
      return new Promise((done) => canvas.toBlob(done, 'image/png'));
    },
  };
}
