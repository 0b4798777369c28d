// The dump panel's work, off the page's thread: a file streamed from
// File.stream() in blocks through the module's reader (stream.hpp), so that
// a file of any size is read in bounded memory; the plot's min/max
// pyramid built as the records come; stretches of records read back for
// the table; and the CSV made in parts, which the browser may keep on disk.
//
// A packed file is read again from the File when its records are asked
// for; a dump's bytes are kept in Blobs as the reader gives them.

import { createPyramid } from './pyramid.js';

const loaded = import('./neldec.js');
// Each pyramid bucket covers this many records of each channel.
const bucketRecords = 64;
const blockBytes = 1 << 20;
const progressEvery = 100; // milliseconds between reports while reading
const keptPart = 4 << 20; // a dump's bytes go into a Blob in parts of this size
const csvRecordsAtOnce = 1 << 16;

let job = 0; // the page's number for the work in hand; new work or a cancel ends the work before
let held = null; // what the last reading left: { source(), name, order, skip, stride, origin, records }

const post = (message, transfer = []) => self.postMessage(message, transfer);
const withModule = async (work) => work(await loaded);

// The bytes of a Blob, in order, in blocks of about blockBytes.
async function* blocksOf(blob) {
  const reader = blob.stream().getReader();
  let gathered = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (!done) {
      gathered.push(value);
      size += value.length;
    }
    if ((done && size > 0) || size >= blockBytes) {
      if (gathered.length === 1) {
        yield gathered[0];
      } else {
        const block = new Uint8Array(size);
        let at = 0;
        for (const part of gathered) {
          block.set(part, at);
          at += part.length;
        }
        yield block;
      }
      gathered = [];
      size = 0;
    }
    if (done) return;
  }
}

// The min/max pyramid's lowest level, bucket by bucket: for bucket b and
// channel c, the least and greatest valid value, the sum and count of the
// valid ones; for each bucket whether it holds an invalid record.
function pyramidBuilder(channels) {
  const per = bucketRecords * channels;
  let cap = 1024;
  let min = new Float32Array(cap * channels);
  let max = new Float32Array(cap * channels);
  let sum = new Float64Array(cap * channels);
  let count = new Uint32Array(cap * channels);
  let bad = new Uint8Array(cap);
  let filled = 0; // buckets complete or begun, in the arrays
  let sent = 0; // buckets handed over
  let record = 0;
  const begin = (b) => {
    if (b >= cap) {
      const grow = (a, n) => { const next = new a.constructor(n); next.set(a); return next; };
      cap *= 2;
      min = grow(min, cap * channels);
      max = grow(max, cap * channels);
      sum = grow(sum, cap * channels);
      count = grow(count, cap * channels);
      bad = grow(bad, cap);
    }
    min.fill(Infinity, b * channels, (b + 1) * channels);
    max.fill(-Infinity, b * channels, (b + 1) * channels);
    filled = b + 1;
  };
  return {
    add(values, valid, n) {
      let b = Math.floor(record / per);
      let left = (b + 1) * per - record;
      let c = record % channels;
      if (filled <= b) begin(b);
      for (let i = 0; i < n; ++i) {
        if (left === 0) {
          begin(++b);
          left = per;
        }
        if (valid[i]) {
          const v = values[i];
          const j = b * channels + c;
          if (v < min[j]) min[j] = v;
          if (v > max[j]) max[j] = v;
          sum[j] += v;
          ++count[j];
        } else {
          bad[b] = 1;
        }
        if (++c === channels) c = 0;
        --left;
      }
      record += n;
    },
    // The buckets complete since the last call, or every one begun at the end.
    take(atEnd) {
      const complete = atEnd ? filled : Math.floor(record / per);
      const from = sent;
      sent = Math.max(sent, complete);
      const part = (a, k) => a.slice(from * k, complete * k);
      return { from, min: part(min, channels), max: part(max, channels), sum: part(sum, channels),
        count: part(count, channels), bad: part(bad, 1) };
    },
  };
}

const transferOf = (parts) => parts.flatMap((p) => [p.min.buffer, p.max.buffer, p.sum.buffer, p.count.buffer, p.bad.buffer]);

// Reads a file or a pasted text as a dump or packed records, reporting as it goes.
async function read(message) {
  const mine = message.job;
  job = mine;
  const { file, text, form, radix, order, skip, stride, channels } = message;
  const { neldec, withTexts, answer } = await loaded;
  const source = file ?? new Blob([text]);
  const name = file ? file.name : '-';
  const start = withTexts([form, radix, order], (f, fs, r, rs, o, os) =>
    answer(neldec._neldec_stream_start(f, fs, r, rs, o, os, skip, stride)));
  held = null;
  if (!start.ok) {
    held = { source: () => new Blob([]), name, order, skip, stride, origin: 0, records: 0 };
    post({ type: 'done', job: mine, result: { ...start, records: 0 } });
    return;
  }
  const buckets = pyramidBuilder(channels);
  const pyramid = createPyramid(channels, bucketRecords);
  const kept = []; // a dump's bytes, in Blobs
  let keeping = new Uint8Array(keptPart);
  let keptSize = 0;
  let records = 0;
  let bytesRead = 0;
  let origin = 0;
  let formRead = form;
  let last = performance.now();
  const keep = (at, size) => {
    const bytes = neldec.HEAPU8.subarray(at, at + size);
    for (let done = 0; done < size;) {
      const n = Math.min(size - done, keptPart - keptSize);
      keeping.set(bytes.subarray(done, done + n), keptSize);
      keptSize += n;
      done += n;
      if (keptSize === keptPart) {
        kept.push(new Blob([keeping]));
        keeping = new Uint8Array(keptPart);
        keptSize = 0;
      }
    }
  };
  const bytesSoFar = () => new Blob([...kept, keeping.subarray(0, keptSize)]);
  const take = (result) => {
    formRead = result.form;
    origin = result.origin;
    if (result.records > 0) {
      const values = new Float32Array(neldec.HEAPU8.buffer, neldec._neldec_stream_values(), result.records);
      const valid = new Uint8Array(neldec.HEAPU8.buffer, neldec._neldec_stream_valid(), result.records);
      buckets.add(values, valid, result.records);
      records += result.records;
    }
    if (result.bytes > 0) keep(neldec._neldec_stream_bytes(), result.bytes);
  };
  const describeHeld = () => ({
    source: formRead === 'hex' ? bytesSoFar : () => source, name, order, skip: start.skip ?? skip,
    stride, origin: formRead === 'hex' ? origin : 0, records,
  });
  const report = (atEnd) => {
    pyramid.add(buckets.take(atEnd));
    const parts = pyramid.changes();
    held = describeHeld();
    // About as many records as the file may hold, for the page to make room once.
    const expected = formRead === 'hex' ? source.size / 6 : source.size / stride;
    post({ type: 'progress', job: mine, read: bytesRead, size: source.size, records, form: formRead,
      origin: held.origin, pyramid: parts, expected }, transferOf(parts));
  };
  let result = null;
  for await (const block of blocksOf(source)) {
    if (mine !== job) return; // cancelled, or another reading began
    const room = neldec._neldec_stream_room(block.length);
    neldec.HEAPU8.set(block, room);
    bytesRead += block.length;
    const fed = answer(neldec._neldec_stream_feed(block.length));
    take(fed);
    if (!fed.ok) {
      result = fed;
      break;
    }
    if (performance.now() - last > progressEvery) {
      report(false);
      last = performance.now();
    }
  }
  if (mine !== job) return;
  const finished = answer(neldec._neldec_stream_finish());
  take(finished);
  if (keptSize > 0) {
    kept.push(new Blob([keeping.subarray(0, keptSize)]));
    keptSize = 0;
  }
  const whole = formRead === 'hex' ? new Blob(kept) : source;
  report(true);
  held = { ...describeHeld(), source: () => whole };
  post({ type: 'done', job: mine, result: { ...finished, ...(result ? { ok: false, message: result.message } : {}),
    records, form: formRead, origin: held.origin, skip: finished.skip, stride: finished.stride } });
}

// The bytes of records [first, first + count), for the page's module to decode.
function recordBytes(first, count) {
  if (count === 0) return new Uint8Array(0);
  const { skip, stride } = held;
  const from = skip + first * stride;
  const to = skip + (first + count - 1) * stride + 3;
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(held.source().slice(from, to)));
}

function records(message) {
  if (!held || message.first >= held.records) {
    post({ type: 'records', ask: message.ask, first: message.first, count: 0, bytes: new Uint8Array(0) });
    return;
  }
  const count = Math.min(message.count, held.records - message.first);
  const bytes = recordBytes(message.first, count);
  post({ type: 'records', ask: message.ask, first: message.first, count, bytes, origin: held.origin + held.skip +
    message.first * held.stride }, [bytes.buffer]);
}

// The CSV, as nelfp decode --csv writes it, made a stretch at a time and
// gathered in a Blob.
async function csv(message) {
  const mine = message.job;
  job = mine;
  const { neldec, withTexts } = await loaded;
  const parts = [];
  let gathered = [];
  let last = performance.now();
  const total = held.records;
  // No records still give the header.
  for (let first = 0; first === 0 || first < total; first += csvRecordsAtOnce) {
    const count = Math.min(csvRecordsAtOnce, total - first);
    const bytes = recordBytes(first, count);
    const room = withTexts([held.name], (n, ns) => neldec._neldec_dump_room(bytes.length, n, ns));
    neldec.HEAPU8.set(bytes, room);
    neldec._neldec_dump_place(held.origin + held.skip + first * held.stride);
    withTexts([held.order], (o, os) => neldec._neldec_dump_decode(o, os, 0, held.stride));
    const at = withTexts([message.format], (f, fs) => neldec._neldec_dump_csv(0, count, f, fs));
    let text = neldec.HEAPU8.subarray(at, at + neldec._neldec_answer_size());
    if (first > 0) text = text.subarray(text.indexOf(10) + 1); // the header once, at the top
    gathered.push(text.slice());
    if (gathered.length === 64) {
      parts.push(new Blob(gathered));
      gathered = [];
    }
    if (performance.now() - last > progressEvery) {
      post({ type: 'csv-progress', job: mine, done: first + count, total });
      last = performance.now();
      await new Promise((next) => setTimeout(next, 0)); // a cancel may come in
      if (mine !== job) return;
    }
  }
  parts.push(new Blob(gathered));
  post({ type: 'csv', job: mine, blob: new Blob(parts, { type: 'text/csv' }) });
}

self.addEventListener('message', ({ data }) => {
  switch (data.type) {
    case 'read': read(data); break;
    case 'records': withModule(() => records(data)); break;
    case 'csv': csv(data); break;
    case 'cancel': job = 0; break;
    default: break;
  }
});
