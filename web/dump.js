// Wires the dump panel: a file or a pasted dump goes into the module, which
// reads and decodes it; the table, the plot and the CSV show what it says.
// A record picked in the plot or the table goes to the converter above.
import { answer, names, neldec, withTexts } from './neldec.js';
import { createPlot } from './plot.js';

const $ = (id) => document.getElementById(id);
const setText = (id, text) => { $(id).textContent = text ?? ''; };
const csvRecordsAtOnce = 1 << 16;
// A dump text of more characters is refused before it is copied in: even
// as xxd -p writes it, it would hold more bytes than the module takes.
const longestDumpText = 256 * 1024 * 1024;
const mostChannels = 64;

for (const [id, list] of [['dump-order', names.byte_orders], ['dump-format', names.formats]]) {
  $(id).append(...list.map((name) => Object.assign(document.createElement('option'), { value: name, textContent: name })));
}

let records = 0;
let layout = { skip: 0, stride: 3 };
let view = { first: 0, last: 0 };
let picked = -1;
const format = () => $('dump-format').value;
const channels = () => {
  const k = Number($('dump-channels').value);
  return Number.isSafeInteger(k) && k >= 1 && k <= mostChannels ? k : 1;
};
const rows = (first, count) =>
  withTexts([format()], (f, fs) => answer(neldec._neldec_dump_rows(first, count, f, fs)));

// Record k into the converter, as the library writes its bytes.
function pick(k) {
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
    const [[offset, bytes, , value]] = rows(k, 1);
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
// sight are made again on each scroll.
const rowHeight = () => Number.parseFloat(getComputedStyle($('dump-rows')).getPropertyValue('--row')) || 24;
const longestSizer = 8_000_000;
function showRows() {
  const box = $('dump-rows');
  const count = view.last - view.first;
  const height = rowHeight();
  const sizer = Math.min(count * height, longestSizer);
  $('dump-sizer').style.height = `${sizer + height}px`;
  const inSight = Math.ceil(box.clientHeight / height) + 1;
  const scrollable = Math.max(1, sizer + height - box.clientHeight);
  const start = view.first + Math.round((Math.min(box.scrollTop, scrollable) / scrollable) * Math.max(0, count - inSight + 1));
  const shown = rows(start, Math.min(inSight, view.last - start));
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
  Object.assign(box.dataset, { first: view.first, last: view.last, start });
  setText('dump-view', count > 0 ? `Records ${view.first} to ${view.last - 1} in view (${count} of ${records}).` : '');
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

function decode() {
  const order = $('dump-order').value;
  const skip = Number($('dump-skip').value);
  const stride = Number($('dump-stride').value);
  const bad = !Number.isSafeInteger(skip) || skip < 0 || skip > 2 ** 31 || !Number.isSafeInteger(stride) || stride > 2 ** 31;
  const started = performance.now();
  const result = bad
    ? { ok: false, kept: true, message: 'the skip and the stride are whole numbers of bytes' }
    : withTexts([order], (o, os) => answer(neldec._neldec_dump_decode(o, os, skip, stride)));
  const decoded = performance.now();
  // A setting that cannot be used keeps the last good table, and says why.
  if (result.kept) {
    setText('dump-problem', result.message);
    return;
  }
  // The records before any trouble are shown, the trouble under them.
  records = result.records;
  picked = -1;
  $('picked').hidden = true;
  setText('dump-problem', result.ok ? '' : result.message);
  setText('dump-summary', result.summary);
  layout = { skip: result.skip, stride: result.stride };
  $('dump-csv').disabled = records === 0;
  $('dump-panel').dataset.records = String(records);
  plot.show(records === 0 ? null : {
    count: records,
    values: () => new Float32Array(neldec.HEAPU8.buffer, neldec._neldec_dump_values(), records),
    valid: () => new Uint8Array(neldec.HEAPU8.buffer, neldec._neldec_dump_valid(), records),
    skip: layout.skip,
    stride: layout.stride,
    channels: channels(),
  });
  showLegend();
  // How long the module took to decode, and the plot and table to show it, for the benchmark.
  Object.assign($('dump-panel').dataset, { decodeMs: (decoded - started).toFixed(1),
    showMs: (performance.now() - decoded).toFixed(1) });
}

function nothingRead(message) {
  records = 0;
  picked = -1;
  $('picked').hidden = true;
  setText('dump-problem', message);
  setText('dump-summary', '');
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.records = '0';
  plot.show(null);
  showLegend();
}

let fileName = 'dump';
let lastFile = null;
const fileForms = { auto: 'auto', text: 'hex', packed: 'binary' };
// The file's bytes go to the reader as they are, as nelfp reads them; the
// module tells a text dump from packed records, unless the choice is set by
// hand, and says which reading it took.
async function readFile(file) {
  lastFile = file;
  fileName = file.name;
  $('dump-text').value = '';
  const bytes = new Uint8Array(await file.arrayBuffer());
  const chosen = $('dump-file-form').value;
  const room = withTexts([file.name], (n, ns) => neldec._neldec_dump_room(bytes.length, n, ns));
  if (room === 0) {
    nothingRead(`${file.name} holds ${bytes.length} bytes, more than the page takes.`);
    return;
  }
  neldec.HEAPU8.set(bytes, room);
  const read = withTexts([fileForms[chosen], $('dump-radix').value], (f, fs, r, rs) => answer(neldec._neldec_dump_file(f, fs, r, rs)));
  const text = read.form === 'hex';
  const why = chosen !== 'auto' ? '' : text ? ', as it holds only text' : ', as it holds bytes that are not text';
  setText('dump-source', `File ${file.name}, read as ${text ? 'a text dump' : 'packed records'}${why}, here in the browser; nothing is uploaded.`);
  $('dump-panel').dataset.read = text ? 'text' : 'packed';
  if (!read.ok && !read.partial) {
    nothingRead(read.message);
    return;
  }
  decode();
}

function readText() {
  fileName = 'dump';
  lastFile = null;
  $('dump-file').value = '';
  const text = $('dump-text').value;
  setText('dump-source', text ? 'The pasted dump, read here in the browser.' : '');
  $('dump-panel').dataset.read = 'pasted';
  if (text.length > longestDumpText) {
    nothingRead(`The pasted text is longer than ${longestDumpText} characters, more than the page takes.`);
    return;
  }
  const read = withTexts([text, $('dump-radix').value], (t, ts, r, rs) => answer(neldec._neldec_dump_text(t, ts, r, rs)));
  if (!read.ok && !read.partial) {
    nothingRead(read.message);
    return;
  }
  decode();
}

$('dump-file').addEventListener('change', () => {
  const [file] = $('dump-file').files;
  if (file) readFile(file);
});
$('dump-file-form').addEventListener('change', () => {
  if (lastFile) readFile(lastFile);
});
// A dump whose offsets leave their radix open is read again once it is stated.
$('dump-radix').addEventListener('change', () => {
  if (lastFile) readFile(lastFile);
  else if ($('dump-text').value) readText();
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
  $(id).addEventListener('change', decode);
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
  const k = Math.floor((offset - layout.skip) / layout.stride);
  if (!Number.isSafeInteger(offset) || $('goto').value.trim() === '' || k < 0 || k >= records) {
    setText('dump-problem', `Go to offset: a byte offset that falls in one of the ${records} records.`);
    $('goto').setAttribute('aria-invalid', 'true');
    return;
  }
  $('goto').removeAttribute('aria-invalid');
  setText('dump-problem', '');
  plot.goTo(k);
  pick(k);
  // The row in sight.
  const box = $('dump-rows');
  const count = view.last - view.first;
  const inSight = Math.ceil(box.clientHeight / rowHeight()) + 1;
  const scrollable = Math.max(1, Math.min(count * rowHeight(), longestSizer) + rowHeight() - box.clientHeight);
  box.scrollTop = (Math.max(0, k - view.first - 2) / Math.max(1, count - inSight + 1)) * scrollable;
  showRows();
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

// The CSV, made in stretches so that a large dump never needs one string
// of all of it, and offered as a download of the page's own making.
$('dump-csv').addEventListener('click', () => {
  const parts = [];
  for (let first = 0; first < records; first += csvRecordsAtOnce) {
    const at = withTexts([format()], (f, fs) => neldec._neldec_dump_csv(first, csvRecordsAtOnce, f, fs));
    parts.push(neldec.HEAPU8.slice(at, at + neldec._neldec_answer_size()));
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(parts, { type: 'text/csv' }));
  link.download = `${fileName}.csv`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
});

nothingRead('');
