// Wires the dump panel: a file or a pasted dump goes to the worker
// (dump_worker.js), which streams it through the module and hands back the
// plot's pyramid as the records come; the stretch of records in sight is
// read back and decoded by the page's own module for the table, the plot's
// close views and the converter. A record picked in the plot or the table
// goes to the converter above.
import { answer, names, neldec, withTexts } from './neldec.js';
import { createPlot } from './plot.js';
import { createPyramid } from './pyramid.js';

const $ = (id) => document.getElementById(id);
const setText = (id, text) => { $(id).textContent = text ?? ''; };
const mostChannels = 64;
// The records the page holds decoded at once: all of a file of up to this
// many, else a stretch about the view.
const heldRecords = 1 << 20;
const fewestHeld = 1 << 16;
const heldBytes = 1 << 26;
const nearHeld = 1 << 18; // of a bigger file, the most held about the view
const bucketRecords = 64; // the worker's pyramid buckets, records of each channel
const worker = new Worker(new URL('./dump_worker.js', import.meta.url), { type: 'module' });

for (const [id, list] of [['dump-order', names.byte_orders], ['dump-format', names.formats]]) {
  $(id).append(...list.map((name) => Object.assign(document.createElement('option'), { value: name, textContent: name })));
}

let records = 0;
let layout = { skip: 0, stride: 3, origin: 0, order: 'chl' };
let job = 0; // the worker's work in hand
let reading = false;
let pyramid = createPyramid(1, bucketRecords);
// The records the page's module holds: [held.first, held.first + held.count).
let held = { first: 0, count: 0 };
let asking = null; // the stretch asked of the worker, { first, count, then[] }
let view = { first: 0, last: 0 };
let picked = -1;
const format = () => $('dump-format').value;
const channels = () => {
  const k = Number($('dump-channels').value);
  return Number.isSafeInteger(k) && k >= 1 && k <= mostChannels ? k : 1;
};
const holds = (first, count) => first >= held.first && first + count <= held.first + held.count;
// Rows of records the module holds, or null.
const rows = (first, count) => (!holds(first, count) ? null
  : withTexts([format()], (f, fs) => answer(neldec._neldec_dump_rows(first - held.first, count, f, fs))));

// Asks the worker for the records about [first, first + count), and runs
// `then` once the module holds them.
function want(first, count, then = null) {
  if (holds(first, count)) {
    then?.();
    return;
  }
  if (asking && first >= asking.first && first + count <= asking.first + asking.count) {
    if (then) asking.then.push(then);
    return;
  }
  // A wide stride spreads the records over more bytes than the module takes.
  const most = Math.min(heldRecords, Math.floor((heldBytes - 3) / layout.stride) + 1);
  const size = records <= most ? records : Math.min(records, most, nearHeld, Math.max(fewestHeld, 4 * count));
  const from = Math.max(0, Math.min(records - size, Math.floor(first + count / 2 - size / 2)));
  asking = { first: from, count: size, then: then ? [then] : [] };
  worker.postMessage({ type: 'records', ask: job, first: from, count: size });
}
function tookRecords({ ask, first, count, bytes, places, origin }) {
  if (ask !== job) return; // for a reading before this one
  const waiting = asking;
  asking = null;
  const room = withTexts([fileName], (n, ns) => neldec._neldec_dump_room(bytes.length, n, ns));
  neldec.HEAPU8.set(bytes, room);
  neldec._neldec_dump_place(origin ?? 0);
  if (places) {
    const at = neldec._neldec_dump_places(count); // may grow the module's memory
    new Float64Array(neldec.HEAPU8.buffer, at, 2 * count).set(places);
  }
  withTexts([layout.order], (o, os) => neldec._neldec_dump_decode(o, os, 0, layout.stride));
  held = { first, count };
  plot.redraw();
  showRows();
  for (const then of waiting?.then ?? []) then();
}
const heldArrays = () => (held.count === 0 ? null : {
  first: held.first,
  count: held.count,
  values: () => new Float32Array(neldec.HEAPU8.buffer, neldec._neldec_dump_values(), held.count),
  valid: () => new Uint8Array(neldec.HEAPU8.buffer, neldec._neldec_dump_valid(), held.count),
});

// Record k into the converter, as the library writes its bytes.
function pick(k) {
  if (!holds(k, 1)) {
    want(k, 1, () => pick(k));
    return;
  }
  const [[offset, bytes, , value]] = rows(k, 1);
  picked = k;
  document.dispatchEvent(new CustomEvent('neldec-record', { detail: { bytes } }));
  setText('picked-text', `The record at offset ${offset} (${hex(offset)}), ${bytes} (${value}), is shown in the converter above.`);
  $('picked').hidden = false;
  $('dump-panel').dataset.picked = String(k);
  showRows();
}
$('picked-up').addEventListener('click', () => {
  $('converter').scrollIntoView({ block: 'start' });
  $('bytes-text').focus({ preventScroll: true });
});

const plot = createPlot($('plot'), { tip: $('plot-tip'), hint: $('plot-hint') }, {
  rangeChanged(first, last) {
    view = { first, last };
    $('dump-rows').scrollTop = 0;
    pinned = null;
    showRows();
    askStats();
  },
  describe(k) {
    const shown = rows(k, 1);
    if (!shown) {
      want(k, 1);
      return `record ${k}`;
    }
    const [[offset, bytes, , value]] = shown;
    return `offset ${offset} · ${bytes} · ${value}`;
  },
  pick,
});

// The series' names and colours, beside the plot.
function showLegend() {
  const k = channels();
  const series = $('plot').dataset.series?.split(' ') ?? [];
  const item = (text, colour, className = '') => {
    const li = Object.assign(document.createElement('li'), { textContent: text, className });
    li.style.setProperty('--series', colour);
    return li;
  };
  $('plot-legend').replaceChildren(
    ...(records === 0 ? [] : k === 1 ? [item('values', series[0])]
      : Array.from({ length: k }, (_, ch) => item(`channel ${ch}`, series[ch % series.length]))),
    ...(records === 0 ? [] : [item('invalid', 'var(--invalid)', 'invalid')]),
  );
}

// The table shows only the rows in the plot's range, and of those only the
// ones in sight: a sizer gives the scroll bar its length, and the rows in
// sight are made again on each scroll. Scrolled to the end, the last rows
// lie whole under the header. A box scrolled by a key or "go to" keeps the
// first row it was given, which a scroll bar of many records a pixel could
// not say.
const rowHeight = () => Number.parseFloat(getComputedStyle($('dump-rows')).getPropertyValue('--row')) || 24;
const longestSizer = 8_000_000;
let pinned = null; // { top, start }: the first row set, while the box stays at top
let active = -1; // the record of the grid's active row
let activeColumn = 0;
function tableGeometry() {
  const box = $('dump-rows');
  const height = rowHeight();
  const head = $('dump-table').tHead.offsetHeight || height;
  const count = view.last - view.first;
  const fit = Math.max(1, Math.floor((box.clientHeight - head) / height));
  const sizer = Math.min(count * height, longestSizer) + head;
  const scrollable = Math.max(1, sizer - box.clientHeight);
  return { box, height, count, fit, sizer, scrollable };
}
const hex = (offset) => `0x${Number(offset).toString(16).toUpperCase()}`;
const shownColumns = () => [...$('dump-table').tHead.rows[0].cells].flatMap((cell, i) => (cell.getClientRects().length > 0 ? [i] : []));
function showRows() {
  const { box, count, fit, sizer, scrollable } = tableGeometry();
  $('dump-sizer').style.height = `${sizer}px`;
  const share = Math.min(box.scrollTop, scrollable) / scrollable;
  if (pinned && pinned.top !== box.scrollTop) pinned = null;
  const start = pinned?.start ?? view.first + Math.round(share * Math.max(0, count - fit));
  const n = Math.max(0, Math.min(fit + (share >= 1 ? 0 : 1), view.last - start));
  const shown = rows(start, n);
  Object.assign(box.dataset, { first: view.first, last: view.last, start });
  setText('dump-range', count > 0 ? `Records ${view.first} to ${view.last - 1} in view (${count} of ${records}).` : '');
  if (!shown) {
    want(start, n);
    return;
  }
  const k = channels();
  const table = $('dump-table');
  table.classList.toggle('channels', k > 1);
  table.style.top = `${box.scrollTop}px`;
  table.setAttribute('aria-rowcount', String(count + 1));
  table.tBodies[0].replaceChildren(...shown.map(([offset, bytes, valid, value], i) => {
    const record = start + i;
    const row = document.createElement('tr');
    row.className = `${valid ? '' : 'invalid'} ${record === picked ? 'picked' : ''}`;
    row.dataset.record = String(record);
    row.setAttribute('aria-rowindex', String(record - view.first + 2));
    const cells = [[offset, 'figure'], [hex(offset), 'figure hex'], [record % k, 'figure channel'], [value, 'figure'], [bytes],
      [valid ? 'yes' : 'no', 'valid']];
    for (const [text, className] of cells) {
      const cell = document.createElement('td');
      cell.textContent = String(text);
      cell.className = className ?? '';
      row.append(cell);
    }
    return row;
  }));
  markActive();
}
// The grid's active cell, named to assistive technology, among the rows made.
function markActive() {
  const table = $('dump-table');
  table.querySelector('td.active')?.classList.remove('active');
  const cell = table.querySelector(`tr[data-record="${active}"]`)?.cells[activeColumn];
  if (cell) {
    cell.id = `dump-cell-${active}-${activeColumn}`;
    cell.classList.add('active');
    table.setAttribute('aria-activedescendant', cell.id);
  } else {
    table.removeAttribute('aria-activedescendant');
  }
}
// Scrolls the table so that row `at` (of the records in view) is its first.
function scrollToStart(at) {
  const { box, count, fit, scrollable } = tableGeometry();
  const start = Math.min(Math.max(0, at), Math.max(0, count - fit));
  box.scrollTop = count > fit ? (start / (count - fit)) * scrollable : 0;
  pinned = { top: box.scrollTop, start: view.first + start };
  showRows();
}
// Scrolls the table so that record k's row is in sight, whole, in the middle.
function scrollToRecord(k) {
  scrollToStart(k - view.first - Math.floor(tableGeometry().fit / 2));
}
// Scrolls as little as brings record k's row whole into sight.
function keepInSight(k) {
  const { fit } = tableGeometry();
  const start = Number($('dump-rows').dataset.start) - view.first;
  const at = k - view.first;
  if (at < start) scrollToStart(at);
  else if (at > start + fit - 1) scrollToStart(at - fit + 1);
  else markActive();
}
$('dump-rows').addEventListener('scroll', showRows);
$('dump-table').addEventListener('click', (event) => {
  const row = event.target.closest('tr[data-record]');
  if (row) {
    const k = Number(row.dataset.record);
    active = k;
    markActive();
    plot.mark(k);
    pick(k);
  }
});
// The table as a grid: one Tab stop, whose active cell the arrow keys, Page
// Up and Down, Home and End move; Enter puts its record in the converter.
$('dump-table').addEventListener('focus', () => {
  if (active < view.first || active >= view.last) {
    active = picked >= view.first && picked < view.last ? picked : Number($('dump-rows').dataset.start);
  }
  // Brought into sight from the keyboard only: a click's row must stay where it is.
  if (view.last > view.first && $('dump-table').matches(':focus-visible')) keepInSight(active);
  else markActive();
});
$('dump-table').addEventListener('keydown', (event) => {
  if (view.last <= view.first || event.altKey || event.metaKey) return;
  const { fit } = tableGeometry();
  const columns = shownColumns();
  const column = columns.indexOf(activeColumn);
  const moves = {
    ArrowDown: () => active + 1,
    ArrowUp: () => active - 1,
    PageDown: () => active + fit,
    PageUp: () => active - fit,
    Home: () => view.first,
    End: () => view.last - 1,
  };
  if (event.key in moves) {
    active = Math.min(Math.max(moves[event.key](), view.first), view.last - 1);
  } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
    const next = Math.min(Math.max(column + (event.key === 'ArrowLeft' ? -1 : 1), 0), columns.length - 1);
    activeColumn = columns[next];
  } else if (event.key === 'Enter') {
    plot.mark(active);
    pick(active);
  } else {
    return;
  }
  event.preventDefault();
  keepInSight(active);
});

// The next invalid record after record `from` (the previous one, for a step
// of -1): the pyramid's buckets say which may hold one, and their records
// say which it is.
function findInvalid(from, step) {
  const per = pyramid.records(0);
  const base = pyramid.levels[0];
  for (let b = Math.floor(from / per); base && b >= 0 && b < base.size; b += step) {
    if (base.bad[b]) {
      const low = b * per;
      const high = Math.min(records, low + per);
      want(low, high - low, () => {
        const valid = heldArrays().valid();
        for (let k = Math.min(Math.max(from, low), high - 1); k >= low && k < high; k += step) {
          if (!valid[k - held.first]) {
            goToRecord(k);
            return;
          }
        }
        findInvalid(step > 0 ? high : low - 1, step);
      });
      return;
    }
  }
  const offset = rows(picked, 1)?.[0][0] ?? layout.origin + layout.skip + picked * layout.stride;
  setText('picked-text', picked < 0 ? 'No invalid record.'
    : `No invalid record ${step > 0 ? 'after' : 'before'} the record at offset ${offset} (${hex(offset)}).`);
  $('picked').hidden = false;
}
function stepInvalid(step) {
  if (records === 0) return;
  const from = picked >= 0 ? picked + step : step > 0 ? 0 : records - 1;
  if (from >= 0 && from < records) findInvalid(from, step);
  else findInvalid(step > 0 ? records : -1, step);
}
$('invalid-next').addEventListener('click', () => stepInvalid(1));
$('invalid-previous').addEventListener('click', () => stepInvalid(-1));
$('dump-panel').addEventListener('keydown', (event) => {
  const key = event.key.toLowerCase();
  if ((key === 'n' || key === 'p') && !event.ctrlKey && !event.altKey && !event.metaKey &&
      event.target.closest?.('#plot, #dump-table')) {
    event.preventDefault();
    stepInvalid(key === 'n' ? 1 : -1);
  }
});

// The count, least, greatest and mean of the records in view, from the
// worker's pyramid and the records at either end.
let statsAsked = 0;
function askStats() {
  if (records === 0 || view.last <= view.first) {
    setText('dump-stats', '');
    return;
  }
  worker.postMessage({ type: 'stats', ask: ++statsAsked, first: view.first, last: view.last });
}
// A float's shortest text that reads back as the same single.
const shortest = (v) => {
  for (let p = 1; p < 9; ++p) {
    if (Math.fround(Number(v.toPrecision(p))) === v) return String(Number(v.toPrecision(p)));
  }
  return String(v);
};
function tookStats({ ask, first, last, min, max, sum, count }) {
  if (ask !== statsAsked) return;
  const all = last - first;
  const invalid = all - count;
  setText('dump-stats', count === 0 ? `None of the ${all} is valid.`
    : `${count} valid${invalid > 0 ? `, ${invalid} invalid` : ''}: least ${shortest(min)}, greatest ${shortest(max)}, ` +
      `mean ${Number((sum / count).toPrecision(9))}.`);
  Object.assign($('dump-view').dataset, { count, min, max, mean: sum / count });
}

const fileForms = { auto: 'auto', text: 'hex', records: 'text', packed: 'binary' };
// Text records have no layout: they are kept as packed ones, three bytes each.
const textLayout = { skip: 0, stride: 3, origin: 0, order: 'chl' };
let fileName = 'dump';
let lastFile = null;
let tasks = 0;
let csvTask = 0;

function showProgress(text) {
  $('dump-progress-text').textContent = text;
  $('dump-progress').hidden = !text;
}
const megabytes = (n) => (n / 1e6).toFixed(n < 1e7 ? 1 : 0);

// Reads the file chosen, or the text pasted, again from the start: the
// worker streams it, and the plot and the table fill as the records come.
function read() {
  const order = $('dump-order').value;
  const skip = Number($('dump-skip').value);
  const stride = Number($('dump-stride').value);
  job = ++tasks;
  records = 0;
  held = { first: 0, count: 0 };
  asking = null;
  picked = -1;
  active = -1;
  pinned = null;
  $('picked').hidden = true;
  setText('dump-stats', '');
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.records = 'reading';
  setText('dump-summary', '');
  setText('dump-problem', '');
  pyramid = createPyramid(channels(), bucketRecords);
  layout = { skip, stride, origin: 0, order };
  plot.show(null);
  showLegend();
  const text = lastFile ? null : $('dump-text').value;
  if (!lastFile && !text) {
    nothingRead('');
    return;
  }
  if (!Number.isSafeInteger(skip) || skip < 0 || !Number.isSafeInteger(stride)) {
    nothingRead('the skip and the stride are whole numbers of bytes');
    return;
  }
  reading = true;
  const started = performance.now();
  $('dump-panel').dataset.started = String(started);
  showProgress(lastFile ? `Reading ${lastFile.name}…` : 'Reading the pasted dump…');
  worker.postMessage({ type: 'read', job, file: lastFile, text, form: lastFile ? fileForms[$('dump-file-form').value] : 'hex',
    radix: $('dump-radix').value, order, skip, stride, channels: channels() });
}

function plotData() {
  return { count: records, pyramid, raw: heldArrays, wants: (from, to) => want(from, to - from),
    skip: layout.skip, stride: layout.stride, channels: channels() };
}

function sayForm(form) {
  if (form === 'text') layout = { ...textLayout };
  const as = { hex: 'a hex dump', text: 'text records, one a line', binary: 'packed records' }[form] ?? 'packed records';
  if (!lastFile) {
    setText('dump-source', `The pasted text, read as ${as} here in the browser.`);
    $('dump-panel').dataset.read = 'pasted';
    return;
  }
  const why = $('dump-file-form').value !== 'auto' ? ''
    : { hex: ', as it holds only text and its first line is no record', text: ', as its first line is a record',
      binary: ', as it holds bytes that are not text' }[form] ?? '';
  setText('dump-source', `File ${lastFile.name}, read as ${as}${why}, here in the browser; nothing is uploaded.`);
  $('dump-panel').dataset.read = { hex: 'text', text: 'records' }[form] ?? 'packed';
}

function progressed({ read: done, size, records: count, form, origin, pyramid: parts, expected }) {
  const first = records === 0 && count > 0;
  if (records === 0) pyramid.reserve(expected);
  pyramid.put(parts);
  records = count;
  layout.origin = origin;
  sayForm(form);
  showProgress(`Read ${megabytes(done)} of ${megabytes(size)} MB${lastFile ? '' : ' of text'}: ${count} records so far.`);
  plot.grow(plotData());
  if (first || held.count < Math.min(records, fewestHeld)) want(0, Math.min(records, fewestHeld));
  showLegend();
}

function finished({ result }) {
  reading = false;
  showProgress('');
  records = result.records;
  layout.origin = result.origin ?? 0;
  sayForm(result.form);
  // Bytes that start as another kind of file does: read all the same, and said.
  if (result.warning) setText('dump-source', `${$('dump-source').textContent} Warning: ${result.warning}.`);
  setText('dump-problem', result.ok ? '' : result.message);
  setText('dump-summary', result.summary ?? '');
  $('dump-csv').disabled = records === 0;
  // How long the reading took, for the benchmark.
  $('dump-panel').dataset.readMs = (performance.now() - Number($('dump-panel').dataset.started)).toFixed(1);
  held = { first: 0, count: 0 };
  plot.grow(plotData());
  showLegend();
  askStats();
  // Told once the table can show the records.
  want(0, Math.min(records, records <= heldRecords ? records : fewestHeld), () => {
    $('dump-panel').dataset.records = String(records);
  });
}

function nothingRead(message) {
  records = 0;
  reading = false;
  picked = -1;
  held = { first: 0, count: 0 };
  $('picked').hidden = true;
  showProgress('');
  setText('dump-problem', message);
  setText('dump-summary', '');
  setText('dump-stats', '');
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.records = '0';
  plot.show(null);
  showLegend();
}

worker.addEventListener('message', ({ data }) => {
  if (data.type === 'records') tookRecords(data);
  else if (data.type === 'stats') tookStats(data);
  else if (data.type === 'record-at' && data.record >= 0) {
    $('goto').removeAttribute('aria-invalid');
    setText('dump-problem', '');
    goToRecord(data.record);
  }
  else if (data.job === job && data.type === 'progress') progressed(data);
  else if (data.job === job && data.type === 'done') finished(data);
  else if (data.job === csvTask && data.type === 'csv-progress') {
    showProgress(`Making the CSV: ${data.done} of ${data.total} records.`);
  } else if (data.job === csvTask && data.type === 'csv') {
    csvTask = 0;
    showProgress('');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(data.blob);
    link.download = `${fileName}.csv`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  }
});
worker.addEventListener('error', (event) => {
  nothingRead(`The page's worker failed: ${event.message ?? 'it could not start'}.`);
});

$('dump-cancel').addEventListener('click', () => {
  worker.postMessage({ type: 'cancel' });
  if (csvTask !== 0) {
    csvTask = 0;
    showProgress('');
    setText('dump-problem', 'The CSV was cancelled.');
    return;
  }
  if (!reading) return;
  const was = $('dump-progress-text').textContent;
  job = ++tasks; // what the worker has sent already is left
  reading = false;
  showProgress('');
  setText('dump-problem', `Cancelled. ${was} The records read are shown.`);
  $('dump-panel').dataset.records = String(records);
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.cancelled = String(records);
});

function readFile(file) {
  lastFile = file;
  fileName = file.name;
  $('dump-text').value = '';
  read();
}

function readText() {
  fileName = 'dump';
  lastFile = null;
  $('dump-file').value = '';
  read();
}

$('dump-file').addEventListener('change', () => {
  const [file] = $('dump-file').files;
  if (file) readFile(file);
});
$('dump-file-form').addEventListener('change', () => {
  if (lastFile) read();
});
// A dump whose offsets leave their radix open is read again once it is stated.
$('dump-radix').addEventListener('change', () => {
  if (lastFile || $('dump-text').value) read();
});
let pending = 0;
$('dump-text').addEventListener('input', () => {
  clearTimeout(pending);
  pending = setTimeout(readText, 250);
});

// A file dropped anywhere on the page goes to the panel; anything else
// dropped outside a text field is refused, so that the browser never leaves
// the page to open it.
const holdsFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
const editable = (target) => target instanceof Element && target.closest('input, textarea') !== null;
let dragging = 0;
document.addEventListener('dragenter', (event) => {
  if (holdsFiles(event)) {
    ++dragging;
    document.body.classList.add('dropping');
  }
});
document.addEventListener('dragleave', (event) => {
  if (holdsFiles(event) && --dragging <= 0) {
    dragging = 0;
    document.body.classList.remove('dropping');
  }
});
document.addEventListener('dragover', (event) => {
  if (holdsFiles(event) || !editable(event.target)) {
    event.preventDefault();
    event.dataTransfer.dropEffect = holdsFiles(event) ? 'copy' : 'none';
  }
});
document.addEventListener('drop', (event) => {
  dragging = 0;
  document.body.classList.remove('dropping');
  const [file] = event.dataTransfer?.files ?? [];
  if (file) {
    event.preventDefault();
    $('dump-panel').scrollIntoView({ block: 'start' });
    readFile(file);
  } else if (!editable(event.target)) {
    event.preventDefault();
  }
});

for (const id of ['dump-order', 'dump-skip', 'dump-stride']) {
  $(id).addEventListener('change', () => {
    if (!lastFile && !$('dump-text').value) return;
    // A layout that cannot be used keeps the table there is, and says why.
    const asked = withTexts([$('dump-order').value], (o, os) =>
      answer(neldec._neldec_dump_layout(o, os, Number($('dump-skip').value), Number($('dump-stride').value))));
    if (!asked.ok && records > 0 && !reading) {
      setText('dump-problem', asked.message);
      return;
    }
    read();
  });
}
$('dump-format').addEventListener('change', showRows);
$('dump-channels').addEventListener('change', () => {
  const k = Number($('dump-channels').value);
  const wrong = !(Number.isSafeInteger(k) && k >= 1 && k <= mostChannels);
  if (wrong) {
    $('dump-channels').setAttribute('aria-invalid', 'true');
    setText('dump-problem', `Channels: a whole number from 1 to ${mostChannels}; the records are shown as one channel.`);
  } else if ($('dump-channels').hasAttribute('aria-invalid')) {
    $('dump-channels').removeAttribute('aria-invalid');
    setText('dump-problem', '');
  }
  // The pyramid is made for the channels: the records are read again.
  if (records > 0 && pyramid.k !== channels()) read();
  plot.setChannels(channels());
  showLegend();
  showRows();
});

// Record k in the middle of the view and of the table, picked.
function goToRecord(k) {
  plot.goTo(k);
  active = k;
  pick(k);
  scrollToRecord(k);
}
// Going to an offset (decimal, or hex with 0x): the record it falls in.
$('goto-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const offset = Number($('goto').value.trim());
  if (records === 0) {
    setText('dump-problem', 'There are no records to go to yet.');
    return;
  }
  if ($('dump-panel').dataset.read === 'records' && Number.isSafeInteger(offset) && offset >= 0) {
    // Text records lie where their lines are: the worker finds the one.
    worker.postMessage({ type: 'record-at', ask: 0, offset });
    return;
  }
  const k = Math.floor((offset - layout.origin - layout.skip) / layout.stride);
  if (!Number.isSafeInteger(offset) || $('goto').value.trim() === '' || k < 0 || k >= records) {
    setText('dump-problem', `Go to offset: a byte offset that falls in one of the ${records} records.`);
    $('goto').setAttribute('aria-invalid', 'true');
    return;
  }
  $('goto').removeAttribute('aria-invalid');
  setText('dump-problem', '');
  goToRecord(k);
});
$('zoom-all').addEventListener('click', () => plot.showAll());
$('y-in').addEventListener('click', () => plot.zoomValues(0.8));
$('y-out').addEventListener('click', () => plot.zoomValues(1.25));
$('y-fit').addEventListener('click', () => plot.fitValues());
$('plot-png').addEventListener('click', async () => {
  const blob = await plot.png();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = `${fileName}.png`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
});

// The CSV, made by the worker in stretches and gathered in a Blob, so that
// no string of all of it is ever made, and offered as a download of the
// page's own making.
$('dump-csv').addEventListener('click', () => {
  csvTask = ++tasks;
  worker.postMessage({ type: 'csv', job: csvTask, format: format() });
  showProgress('Making the CSV…');
});

nothingRead('');
