// The dump's values against their record, drawn on a canvas: for each pixel
// column the least and the greatest value of the records it covers, so that
// a million records draw as fast as a thousand; invalid records as marks
// along the axis. Drag or the wheel zooms, a double click zooms out; so do
// + - and 0 on the keyboard, and the arrows move along.
//
// The plot only draws numbers it is given; what a record holds is asked of
// `describe`, which the library answers.

const margin = { left: 64, right: 10, top: 10, bottom: 40 };
const strip = 7; // the band under the axis where invalid records are marked
const colours = { line: '#1f5fa8', invalid: '#c0392b', axis: '#555', grid: '#e6e6e6', text: '#333', select: 'rgba(31,95,168,.15)' };

// Round steps for the ticks of a range: 1, 2 or 5 times a power of ten.
function ticks(low, high, most) {
  const span = high - low;
  if (!(span > 0)) {
    return [low];
  }
  const rough = span / most;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  const out = [];
  for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
    out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
  }
  return out;
}

const label = (t) => (Math.abs(t) >= 1e6 || (Math.abs(t) < 1e-3 && t !== 0) ? t.toExponential(2) : String(Number(t.toPrecision(6))));

export function createPlot(canvas, tip, { rangeChanged, describe }) {
  let data = null; // { count, values(), valid(), offsetOf(k) }
  let first = 0;
  let last = 0;
  let drag = null;
  let area = null;

  const clamp = (k) => Math.min(Math.max(k, 0), data ? data.count : 0);
  const recordAt = (x) => first + ((x - area.left) / area.width) * (last - first);

  function setRange(from, to) {
    const count = data ? data.count : 0;
    let low = clamp(Math.floor(Math.min(from, to)));
    let high = clamp(Math.ceil(Math.max(from, to)));
    if (high - low < 2) {
      low = clamp(Math.min(low, count - 2));
      high = clamp(low + 2);
    }
    first = low;
    last = high;
    draw();
    rangeChanged(first, last);
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = '#fff';
    g.fillRect(0, 0, width, height);
    area = { left: margin.left, top: margin.top, width: Math.max(1, width - margin.left - margin.right),
      height: Math.max(1, height - margin.top - margin.bottom - strip) };
    Object.assign(canvas.dataset, { plotLeft: area.left, plotTop: area.top, plotWidth: area.width, plotHeight: area.height });
    if (!data || data.count === 0 || last <= first) {
      canvas.dataset.first = canvas.dataset.last = '0';
      delete canvas.dataset.yMin;
      delete canvas.dataset.yMax;
      return;
    }
    const values = data.values();
    const valid = data.valid();
    const columns = Math.max(1, Math.round(area.width * ratio));
    const n = last - first;
    // Each column's least, greatest and last value, and whether it holds an invalid record.
    const low = new Float64Array(columns).fill(Infinity);
    const high = new Float64Array(columns).fill(-Infinity);
    const end = new Float64Array(columns).fill(NaN);
    const bad = new Uint8Array(columns);
    let yLow = Infinity;
    let yHigh = -Infinity;
    for (let c = 0; c < columns; ++c) {
      const from = first + Math.floor((c * n) / columns);
      const to = Math.max(from + 1, first + Math.floor(((c + 1) * n) / columns));
      for (let k = from; k < to && k < last; ++k) {
        if (valid[k]) {
          const v = values[k];
          if (v < low[c]) low[c] = v;
          if (v > high[c]) high[c] = v;
          end[c] = v;
        } else {
          bad[c] = 1;
        }
      }
      if (low[c] < yLow) yLow = low[c];
      if (high[c] > yHigh) yHigh = high[c];
    }
    if (yLow > yHigh) {
      yLow = 0;
      yHigh = 1;
    }
    const pad = yHigh > yLow ? (yHigh - yLow) * 0.05 : Math.max(Math.abs(yLow) * 0.1, 1);
    const yMin = yLow - pad;
    const yMax = yHigh + pad;
    const y = (v) => area.top + area.height - ((v - yMin) / (yMax - yMin)) * area.height;
    const x = (c) => area.left + (c + 0.5) / ratio;
    Object.assign(canvas.dataset, { first, last, yMin, yMax, xFirst: data.offsetOf(first), xLast: data.offsetOf(last - 1) });

    // Grid and axes.
    g.font = '11px system-ui, sans-serif';
    g.lineWidth = 1;
    g.fillStyle = colours.text;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    for (const t of ticks(yMin, yMax, Math.max(2, Math.floor(area.height / 40)))) {
      g.strokeStyle = colours.grid;
      g.beginPath();
      g.moveTo(area.left, Math.round(y(t)) + 0.5);
      g.lineTo(area.left + area.width, Math.round(y(t)) + 0.5);
      g.stroke();
      g.fillText(label(t), area.left - 6, y(t));
    }
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const axisY = area.top + area.height;
    for (const t of ticks(first, last - 1, Math.max(2, Math.floor(area.width / 90)))) {
      if (!Number.isInteger(t)) continue;
      const tx = area.left + ((t - first + 0.5) / n) * area.width;
      g.fillText(String(data.offsetOf(t)), tx, axisY + strip + 4);
      g.strokeStyle = colours.axis;
      g.beginPath();
      g.moveTo(Math.round(tx) + 0.5, axisY);
      g.lineTo(Math.round(tx) + 0.5, axisY + 3);
      g.stroke();
    }
    g.strokeStyle = colours.axis;
    g.strokeRect(area.left + 0.5, area.top + 0.5, area.width - 1, area.height);
    g.fillText('byte offset', area.left + area.width / 2, axisY + strip + 18);

    // The values: each column from its least to its greatest, joined to the
    // column before, so that a jump between them shows as one line.
    g.save();
    g.beginPath();
    g.rect(area.left, area.top, area.width, area.height);
    g.clip();
    g.fillStyle = colours.line;
    const dot = n * 3 < columns;
    let before = NaN;
    for (let c = 0; c < columns; ++c) {
      if (!(low[c] <= high[c])) {
        before = NaN;
        continue;
      }
      const top = Math.max(high[c], Number.isNaN(before) ? -Infinity : before);
      const bottom = Math.min(low[c], Number.isNaN(before) ? Infinity : before);
      const yTop = Math.floor(y(top) - 0.75);
      g.fillRect((c - 0.5) / ratio + area.left, yTop, Math.max(1.5, 1.5 / ratio), Math.max(1.5, y(bottom) - yTop + 0.75));
      if (dot && c > 0 && Math.floor(((c - 1) * n) / columns) !== Math.floor((c * n) / columns)) {
        g.fillRect(x(c) - 2.5, y(end[c]) - 2.5, 5, 5);
      }
      before = end[c];
    }
    g.restore();

    // Invalid records, along the axis.
    g.fillStyle = colours.invalid;
    for (let c = 0; c < columns; ++c) {
      if (bad[c]) {
        g.fillRect(area.left + c / ratio, axisY + 1, Math.max(1, 1 / ratio), strip - 1);
      }
    }

    if (drag && Math.abs(drag.to - drag.from) > 0) {
      g.fillStyle = colours.select;
      g.fillRect(Math.min(drag.from, drag.to), area.top, Math.abs(drag.to - drag.from), area.height);
    }
  }

  const inArea = (event) => area && event.offsetX >= area.left && event.offsetX <= area.left + area.width;

  // Pointer events, so that a finger's drag zooms as a mouse's does.
  canvas.addEventListener('pointerdown', (event) => {
    if (data && inArea(event) && event.button === 0) {
      drag = { from: event.offsetX, to: event.offsetX };
      canvas.setPointerCapture(event.pointerId);
      event.preventDefault();
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!data || !area) return;
    if (drag) {
      drag.to = Math.min(Math.max(event.offsetX, area.left), area.left + area.width);
      draw();
      return;
    }
    if (!inArea(event) || last <= first) {
      tip.hidden = true;
      return;
    }
    const k = Math.min(last - 1, Math.max(first, Math.floor(recordAt(event.offsetX))));
    tip.textContent = describe(k);
    tip.hidden = false;
    const left = Math.min(event.offsetX + 12, canvas.clientWidth - tip.offsetWidth - 4);
    tip.style.left = `${Math.max(0, left)}px`;
    tip.style.top = `${Math.max(0, event.offsetY - tip.offsetHeight - 8)}px`;
    tip.dataset.record = String(k);
  });
  canvas.addEventListener('pointerup', () => {
    if (!drag) return;
    const { from, to } = drag;
    drag = null;
    if (Math.abs(to - from) > 4) {
      setRange(recordAt(from), recordAt(to));
    } else {
      draw();
    }
  });
  canvas.addEventListener('pointercancel', () => {
    drag = null;
    draw();
  });
  canvas.addEventListener('pointerleave', () => { tip.hidden = true; });
  canvas.addEventListener('wheel', (event) => {
    if (!data || !inArea(event)) return;
    event.preventDefault();
    const at = recordAt(event.offsetX);
    const factor = event.deltaY < 0 ? 0.8 : 1.25;
    setRange(at - (at - first) * factor, at + (last - at) * factor);
  }, { passive: false });
  canvas.addEventListener('dblclick', () => {
    if (data) setRange(0, data.count);
  });
  // From the keyboard: + and - zoom about the middle, the arrows move, 0 shows all.
  canvas.addEventListener('keydown', (event) => {
    if (!data) return;
    const middle = (first + last) / 2;
    const span = last - first;
    const moves = {
      '+': () => setRange(middle - span * 0.4, middle + span * 0.4),
      '=': () => setRange(middle - span * 0.4, middle + span * 0.4),
      '-': () => setRange(middle - span * 0.625, middle + span * 0.625),
      ArrowLeft: () => setRange(Math.max(0, first - span / 5), Math.max(0, first - span / 5) + span),
      ArrowRight: () => setRange(Math.min(data.count, last + span / 5) - span, Math.min(data.count, last + span / 5)),
      0: () => setRange(0, data.count),
      Home: () => setRange(0, data.count),
    };
    if (moves[event.key]) {
      event.preventDefault();
      moves[event.key]();
    }
  });
  new ResizeObserver(() => draw()).observe(canvas);

  return {
    // New records: the whole range is shown.
    show(next) {
      data = next;
      first = 0;
      last = data ? data.count : 0;
      draw();
      rangeChanged(first, last);
    },
    setRange,
    redraw: draw,
  };
}
