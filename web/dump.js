// Wires the dump panel: a file or a pasted dump goes into the module, which
// reads and decodes it; the table, the plot and the CSV show what it says.
import { answer, names, neldec, withTexts } from './neldec.js';
import { createPlot } from './plot.js';

const $ = (id) => document.getElementById(id);
const setText = (id, text) => { $(id).textContent = text ?? ''; };
const csvRecordsAtOnce = 1 << 16;
// A pasted dump of more characters is refused before it is copied in: even
// as xxd -p writes it, it would hold more bytes than the module takes.
const longestDumpText = 256 * 1024 * 1024;

for (const [id, list] of [['dump-order', names.byte_orders], ['dump-format', names.formats]]) {
  $(id).append(...list.map((name) => Object.assign(document.createElement('option'), { value: name, textContent: name })));
}

let records = 0;
let layout = { skip: 0, stride: 3 };
let view = { first: 0, last: 0 };
const format = () => $('dump-format').value;
const rows = (first, count) =>
  withTexts([format()], (f, fs) => answer(neldec._neldec_dump_rows(first, count, f, fs)));

const plot = createPlot($('plot'), $('plot-tip'), {
  rangeChanged(first, last) {
    view = { first, last };
    $('dump-rows').scrollTop = 0;
    showRows();
  },
  describe(k) {
    const [[offset, bytes, , value]] = rows(k, 1);
    return `offset ${offset} · ${bytes} · ${value}`;
  },
});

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
  $('dump-table').style.top = `${box.scrollTop}px`;
  $('dump-table').tBodies[0].replaceChildren(...shown.map(([offset, bytes, valid, value]) => {
    const row = document.createElement('tr');
    row.className = valid ? '' : 'invalid';
    for (const text of [offset, bytes, valid ? 'yes' : 'no', value]) {
      const cell = document.createElement('td');
      cell.textContent = String(text);
      row.append(cell);
    }
    return row;
  }));
  Object.assign(box.dataset, { first: view.first, last: view.last, start });
  setText('dump-view', count > 0 ? `Records ${view.first} to ${view.last - 1} in view, ${count} in all.` : '');
}
$('dump-rows').addEventListener('scroll', showRows);

function decode() {
  const order = $('dump-order').value;
  const skip = Number($('dump-skip').value);
  const stride = Number($('dump-stride').value);
  const bad = !Number.isSafeInteger(skip) || skip < 0 || skip > 2 ** 31 || !Number.isSafeInteger(stride) || stride > 2 ** 31;
  const started = performance.now();
  const result = bad
    ? { ok: false, message: 'the skip and the stride are whole numbers of bytes' }
    : withTexts([order], (o, os) => answer(neldec._neldec_dump_decode(o, os, skip, stride)));
  const decoded = performance.now();
  records = result.ok ? result.records : 0;
  setText('dump-problem', result.ok ? '' : result.message);
  setText('dump-summary', result.ok ? result.summary : '');
  layout = result.ok ? { skip: result.skip, stride: result.stride } : layout;
  $('dump-csv').disabled = records === 0;
  $('dump-panel').dataset.records = String(records);
  plot.show(records === 0 ? null : {
    count: records,
    values: () => new Float32Array(neldec.HEAPU8.buffer, neldec._neldec_dump_values(), records),
    valid: () => new Uint8Array(neldec.HEAPU8.buffer, neldec._neldec_dump_valid(), records),
    offsetOf: (k) => layout.skip + k * layout.stride,
  });
  // How long the module took to decode, and the plot and table to show it, for the benchmark.
  Object.assign($('dump-panel').dataset, { decodeMs: (decoded - started).toFixed(1),
    showMs: (performance.now() - decoded).toFixed(1) });
}

function nothingRead(message) {
  records = 0;
  setText('dump-problem', message);
  setText('dump-summary', '');
  $('dump-csv').disabled = true;
  $('dump-panel').dataset.records = '0';
  plot.show(null);
}

let fileName = 'dump';
async function readFile(file) {
  fileName = file.name;
  $('dump-text').value = '';
  setText('dump-source', `File ${file.name}, read here in the browser; nothing is uploaded.`);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const room = withTexts([file.name], (n, ns) => neldec._neldec_dump_room(bytes.length, n, ns));
  if (room === 0) {
    nothingRead(`${file.name} holds ${bytes.length} bytes, more than the page takes.`);
    return;
  }
  neldec.HEAPU8.set(bytes, room);
  decode();
}

function readText() {
  fileName = 'dump';
  $('dump-file').value = '';
  setText('dump-source', $('dump-text').value ? 'The pasted dump, read here in the browser.' : '');
  const text = $('dump-text').value;
  if (text.length > longestDumpText) {
    nothingRead(`The pasted text is longer than ${longestDumpText} characters, more than the page takes.`);
    return;
  }
  const read = withTexts([text], (t, ts) => answer(neldec._neldec_dump_text(t, ts)));
  if (!read.ok) {
    nothingRead(read.message);
    return;
  }
  decode();
}

$('dump-file').addEventListener('change', () => {
  const [file] = $('dump-file').files;
  if (file) readFile(file);
});
let pending = 0;
$('dump-text').addEventListener('input', () => {
  clearTimeout(pending);
  pending = setTimeout(readText, 250);
});
const panel = $('dump-panel');
panel.addEventListener('dragover', (event) => {
  event.preventDefault();
  panel.classList.add('dropping');
});
panel.addEventListener('dragleave', () => panel.classList.remove('dropping'));
panel.addEventListener('drop', (event) => {
  event.preventDefault();
  panel.classList.remove('dropping');
  const [file] = event.dataTransfer?.files ?? [];
  if (file) readFile(file);
});
for (const id of ['dump-order', 'dump-skip', 'dump-stride']) {
  $(id).addEventListener('change', decode);
}
$('dump-format').addEventListener('change', showRows);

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
