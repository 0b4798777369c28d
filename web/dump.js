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
function tookRecords({ ask, first, count, bytes, origin }) {
  if (ask !== job) return; // for a reading before this one
  const waiting = asking;
  asking = null;
  const room = withTexts([fileName], (n, ns) => neldec._neldec_dump_room(bytes.length, n, ns));
  neldec.HEAPU8.set(bytes, room);
  neldec._neldec_dump_place(origin ?? 0);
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
  setText('picked-text', `The record at offset ${offset}, ${bytes} (${value}), is shown in the converter above.`);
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
    showRows();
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
// lie whole under the header.
const rowHeight = () => Number.parseFloat(getComputedStyle($('dump-rows')).getPropertyValue('--row')) || 24;
const longestSizer = 8_000_000;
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
function showRows() {
  const { box, count, fit, sizer, scrollable } = tableGeometry();
  $('dump-sizer').style.height = `${sizer}px`;
  const share = Math.min(box.scrollTop, scrollable) / scrollable;
  const start = view.first + Math.round(share * Math.max(0, count - fit));
  const n = Math.max(0, Math.min(fit + (share >= 1 ? 0 : 1), view.last - start));
  const shown = rows(start, n);
  Object.assign(box.dataset, { first: view.first, last: view.last, start });
  setText('dump-view', count > 0 ? `Records ${view.first} to ${view.last - 1} in view (${count} of ${records}).` : '');
  if (!shown) {
    want(start, n);
    return;
  }
  const k = channels();
  $('dump-table').classList.toggle('channels', k > 1);
  $('dump-table').style.top = `${box.scrollTop}px`;
  $('dump-table').tBodies[0].replaceChildren(...shown.map(([offset, bytes, valid, value], i) => {
    const row = document.createElement('tr');
    row.className = `${valid ? '' : 'invalid'} ${start + i === picked ? 'picked' : ''}`;
    row.dataset.record = String(start + i);
    for (const [text, className] of [[offset], [(start + i) % k, 'channel'], [value], [bytes], [valid ? 'yes' : 'no', 'valid']]) {
      const cell = document.createElement('td');
      cell.textContent = String(text);
      cell.className = className ?? '';
      row.append(cell);
    }
    return row;
  }));
}
// Scrolls the table so that record k's row is in sight, whole.
function scrollToRecord(k) {
  const { box, count, fit, scrollable } = tableGeometry();
  const start = Math.min(Math.max(0, k - view.first - Math.floor(fit / 2)), Math.max(0, count - fit));
  box.scrollTop = count > fit ? (start / (count - fit)) * scrollable : 0;
  showRows();
}
$('dump-rows').addEventListener('scroll', showRows);
$('dump-table').addEventListener('click', (event) => {
  const row = event.target.closest('tr[data-record]');
  if (row) {
    const k = Number(row.dataset.record);
    plot.mark(k);
    pick(k);
  }
});

const fileForms = { auto: 'auto', text: 'hex', packed: 'binary' };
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
  $('picked').hidden = true;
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
  if (!lastFile) {
    setText('dump-source', 'The pasted dump, read here in the browser.');
    $('dump-panel').dataset.read = 'pasted';
    return;
  }
  const text = form === 'hex';
  const why = $('dump-file-form').value !== 'auto' ? '' : text ? ', as it holds only text' : ', as it holds bytes that are not text';
  setText('dump-source', `File ${lastFile.name}, read as ${text ? 'a text dump' : 'packed records'}${why}, here in the browser; nothing is uploaded.`);
  $('dump-panel').dataset.read = text ? 'text' : 'packed';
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
  setText('dump-problem', result.ok ? '' : result.message);
  setText('dump-summary', result.summary ?? '');
  $('dump-csv').disabled = records === 0;
  // How long the reading took, for the benchmark.
  $('dump-panel').dataset.readMs = (performance.now() - Number($('dump-panel').dataset.started)).toFixed(1);
  held = { first: 0, count: 0 };
  plot.grow(plotData());
  showLegend();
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
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.records = '0';
  plot.show(null);
  showLegend();
}

worker.addEventListener('message', ({ data }) => {
  if (data.type === 'records') tookRecords(data);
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
  $(id).addEventListener('change', () => { if (lastFile || $('dump-text').value) read(); });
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

// Going to an offset: the record it falls in, in the middle of the view,
// picked.
$('goto-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const offset = Number($('goto').value.trim());
  if (records === 0) {
    setText('dump-problem', 'There are no records to go to yet.');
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
  plot.goTo(k);
  pick(k);
  scrollToRecord(k);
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
