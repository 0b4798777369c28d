// neldec: the library's calls in WebAssembly, for Node, bundlers and
// browsers. The module is compiled once, when this file is imported; every
// call after that is synchronous but decodeStream, which reads its stream.
// This file checks the types of the arguments and shapes the answers; the
// decoding, the encoding, the texts, the names, the readers of each input
// form and the record policy are the library's, as in nelfp.
import createNeldec from "./neldec_wasm.js";

const wasm = await createNeldec();
const utf8 = new TextEncoder();

/** The names each choice takes: byte orders, roundings, text formats, invalid-record modes. */
export const names = Object.freeze(JSON.parse(wasm.UTF8ToString(wasm._neldec_npm_names())));

/** The block decoder's kernel in this module: "wasm_simd", or "portable" in a build without SIMD. */
export const kernel = wasm.UTF8ToString(wasm._neldec_npm_kernel());

function error(code, message, Type, line) {
    const e = new Type(message);
    e.code = code;
    if (line !== undefined) {
        e.line = line;
    }
    return e;
}

// The fault the last call left.
function fault() {
    const f = JSON.parse(wasm.UTF8ToString(wasm._neldec_npm_fault()));
    return error(f.code, f.message, f.type === "TypeError" ? TypeError : RangeError, f.line);
}

function kind(value) {
    return value === null ? "null" : Array.isArray(value) ? "array" : typeof value;
}

// Runs call(...pointer, size for each text) with the texts in the heap.
function withTexts(texts, call) {
    const held = texts.map((text) => {
        const bytes = utf8.encode(text);
        const at = wasm._malloc(bytes.length + 1);
        wasm.HEAPU8.set(bytes, at);
        return [at, bytes.length];
    });
    try {
        return call(...held.flat());
    } finally {
        held.forEach(([at]) => wasm._free(at));
    }
}

// Bytes as a Uint8Array over the same memory, or copied from an array of
// numbers 0 to 255.
function bytesOf(value, what = "bytes") {
    if (value instanceof Uint8Array) {
        return value;
    }
    if (value instanceof ArrayBuffer) {
        return new Uint8Array(value);
    }
    if (ArrayBuffer.isView(value)) {
        return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    if (Array.isArray(value)) {
        const bytes = Uint8Array.from(value);
        value.forEach((b, i) => {
            if (!Number.isInteger(b) || b < 0 || b > 255) {
                throw error("not_bytes", `expected ${what}: element ${i} is ${String(b)}, not a byte (0 to 255)`,
                            typeof b === "number" ? RangeError : TypeError);
            }
        });
        return bytes;
    }
    throw error("not_bytes", `expected ${what} (a Uint8Array, a Buffer, an ArrayBuffer or an array of bytes), got ${kind(value)}`,
                TypeError);
}

function choice(options, name, fallback) {
    const value = options[name] ?? fallback;
    if (typeof value !== "string") {
        throw error("invalid_option", `invalid ${name}: expected a name, got ${kind(value)}`, TypeError);
    }
    return value;
}

// A whole number, or a bigint; past 2^53 it is as good as its nearest
// double for any input there is, and past 2^64 as the largest.
function whole(options, name, fallback) {
    const value = options[name] ?? fallback;
    if (typeof value !== "number" && typeof value !== "bigint") {
        throw error("invalid_option", `invalid ${name}: expected a number, got ${kind(value)}`, TypeError);
    }
    if (value < 0 || (typeof value === "number" && !Number.isInteger(value))) {
        throw error("invalid_option", `invalid ${name} ${String(value)} (a whole number, at least 0)`, RangeError);
    }
    return Number(value);
}

function optionsOf(options) {
    if (options === undefined) {
        return {};
    }
    if (typeof options !== "object" || options === null) {
        throw error("invalid_option", `expected an object of options, got ${kind(options)}`, TypeError);
    }
    return options;
}

function layoutOf(options) {
    return {
        order: choice(options, "order", "chl"),
        skip: whole(options, "skip", 0),
        stride: whole(options, "stride", 3),
        count: options.count === undefined || options.count === null ? -1 : whole(options, "count"),
    };
}

// Room in the module's heap for decode's runs, kept from call to call
// when it is small, so that its pages stay in memory.
let room = { at: 0, size: 0 };
const keptRoom = 16 << 20;

function roomFor(size) {
    if (size > room.size) {
        wasm._free(room.at);
        room = { at: wasm._malloc(size), size };
    }
    return room.at;
}

function releaseRoom() {
    if (room.size > keptRoom) {
        wasm._free(room.at);
        room = { at: 0, size: 0 };
    }
}

function records(values, valid, count) {
    return {
        values: new Float32Array(wasm.HEAPU8.buffer.slice(values, values + 4 * count)),
        valid: wasm.HEAPU8.slice(valid, valid + count),
    };
}

// Records a run: a run's bytes, values and flags are still in cache when
// they are copied on.
const run = 16384;

/**
 * Decodes the records of bytes in a layout (order, skip, stride, count, as
 * nelfp decode has them): { values: Float32Array, valid: Uint8Array }, the
 * value NaN where a record is invalid.
 */
export function decode(bytes, options) {
    const data = bytesOf(bytes);
    const layout = layoutOf(optionsOf(options));
    const count = withTexts([layout.order], (order, size) => wasm._neldec_npm_decode_plan(
        data.length, order, size, layout.skip, layout.stride, layout.count));
    if (count < 0) {
        throw fault();
    }
    const values = new Float32Array(count);
    const valid = new Uint8Array(count);
    try {
        for (let first = 0; first < count; first += run) {
            const n = Math.min(run, count - first);
            const from = wasm._neldec_npm_record_start(first);
            const part = data.subarray(from, wasm._neldec_npm_record_start(first + n));
            // The values first, aligned, then the flags, then the bytes.
            const at = roomFor(5 * run + part.length);
            const flags = at + 4 * run;
            wasm.HEAPU8.set(part, flags + run);
            wasm._neldec_npm_decode_run(flags + run, part.length, n, at, flags);
            // Copied out at once: no view into the module's memory, which
            // growing it takes away, outlives the call.
            values.set(new Float32Array(wasm.HEAPU8.buffer, at, n), first);
            valid.set(wasm.HEAPU8.subarray(flags, flags + n), first);
        }
    } finally {
        releaseRoom();
    }
    return { values, valid };
}

/** The bytes of a hex dump or of hex pairs ("7D 00 2D", "7d002d40", xxd's), as nelfp decode --hex reads them. */
export function readHex(text) {
    if (typeof text !== "string") {
        throw error("not_bytes", `expected a hex text, got ${kind(text)}`, TypeError);
    }
    const size = withTexts([text], (at, length) => wasm._neldec_npm_read_dump(at, length));
    if (size < 0) {
        throw fault();
    }
    const at = wasm._neldec_npm_dump_bytes();
    return wasm.HEAPU8.slice(at, at + size);
}

/**
 * Encodes a number, or a decimal text read exactly, under a rounding:
 * { bytes: Uint8Array of the canonical encoding, value: what it decodes to,
 * hex: the bytes as "7D002D" }.
 */
export function encode(number, options) {
    const rounding = choice(optionsOf(options), "rounding", "nearest");
    let answer;
    if (typeof number === "number") {
        answer = withTexts([String(number), rounding], (shown, size, r, rsize) =>
            wasm._neldec_npm_encode_number(number, shown, size, r, rsize));
    } else if (typeof number === "string" || typeof number === "bigint") {
        answer = withTexts([String(number), rounding], (text, size, r, rsize) =>
            wasm._neldec_npm_encode_text(text, size, r, rsize));
    } else {
        throw error("not_a_number", `expected a number or a decimal text, got ${kind(number)}`, TypeError);
    }
    if (answer === 0) {
        throw fault();
    }
    const { bytes, value, hex } = JSON.parse(wasm.UTF8ToString(answer));
    // The JSON holds the float's shortest digits, which read back as that float.
    return { bytes: Uint8Array.from(bytes), value: Math.fround(value), hex };
}

/** Everything about three bytes, or a text of them: the object nelfp explain --json writes. */
export function explain(bytes) {
    let answer;
    if (typeof bytes === "string") {
        answer = withTexts([bytes], (text, size) => wasm._neldec_npm_explain_text(text, size));
    } else {
        const data = bytesOf(bytes, "three bytes");
        if (data.length !== 3) {
            throw error("not_bytes", `expected three bytes, got ${data.length}`, RangeError);
        }
        answer = wasm._neldec_npm_explain(data[0], data[1], data[2]);
    }
    if (answer === 0) {
        throw fault();
    }
    return JSON.parse(wasm.UTF8ToString(answer));
}

/** The text of a value, rounded to float32 first: "fixed", "shortest" (the default) or "exact". */
export function text(value, format = "shortest") {
    if (typeof value !== "number") {
        throw error("not_a_number", `expected a number, got ${kind(value)}`, TypeError);
    }
    if (typeof format !== "string") {
        throw error("invalid_option", `invalid format: expected a name, got ${kind(format)}`, TypeError);
    }
    const answer = withTexts([format], (f, size) => wasm._neldec_npm_text(value, f, size));
    if (answer === 0) {
        throw fault();
    }
    return wasm.UTF8ToString(answer);
}

// The chunks of a web ReadableStream or of any async iterable (a Node
// stream), and a way to stop reading.
function chunksOf(readable) {
    if (readable && typeof readable.getReader === "function") {
        const reader = readable.getReader();
        return {
            next: () => reader.read(),
            stop: async () => {
                await reader.cancel();
                reader.releaseLock();
            },
        };
    }
    if (readable && typeof readable[Symbol.asyncIterator] === "function") {
        const iterator = readable[Symbol.asyncIterator]();
        return {
            next: () => iterator.next(),
            stop: async () => {
                await iterator.return?.();
            },
        };
    }
    throw error("not_a_stream", `expected a Node stream, a ReadableStream or an async iterable, got ${kind(readable)}`,
                TypeError);
}

function chunkBytes(chunk, input) {
    if (typeof chunk === "string") {
        if (input === "binary") {
            throw error("not_bytes", "binary input takes bytes, and the stream gives text", TypeError);
        }
        return utf8.encode(chunk);
    }
    return bytesOf(chunk, "chunks of bytes");
}

/**
 * Reads a stream of packed records ("binary"), a hex dump ("hex") or lines
 * of three hex bytes ("text") as nelfp decode reads them, in bounded memory:
 * an async iterator of blocks { offset, values, valid }, offset being the
 * first record's (a dump's own offsets; for text, its line's).
 */
export async function* decodeStream(readable, options) {
    const settings = optionsOf(options);
    const input = choice(settings, "input", "binary");
    const offsets = choice(settings, "offsets", "");
    const layout = layoutOf(settings);
    const chunks = chunksOf(readable);
    const stream = withTexts([input, layout.order, offsets], (i, isize, o, osize, r, rsize) =>
        wasm._neldec_npm_stream_start(i, isize, o, osize, layout.skip, layout.stride, layout.count, r, rsize));
    if (stream < 0) {
        await chunks.stop();
        throw fault();
    }
    let room = 0;
    let roomSize = 0;
    let ended = false; // the stream's end was read
    try {
        for (let wanted = true; wanted && !ended;) {
            const next = await chunks.next();
            ended = next.done;
            const chunk = ended ? new Uint8Array(0) : chunkBytes(next.value, input);
            if (chunk.length > roomSize) {
                wasm._free(room);
                roomSize = chunk.length;
                room = wasm._malloc(roomSize);
            }
            wasm.HEAPU8.set(chunk, room);
            wasm._neldec_npm_stream_feed(stream, room, chunk.length);
            for (let n; (n = wasm._neldec_npm_stream_next(stream)) !== 0;) {
                if (n < 0) {
                    throw fault();
                }
                const block = records(wasm._neldec_npm_stream_values(stream), wasm._neldec_npm_stream_valid(stream), n);
                yield { offset: wasm._neldec_npm_stream_offset(stream), ...block };
            }
            wanted = wasm._neldec_npm_stream_wants(stream) !== 0;
        }
    } finally {
        wasm._free(room);
        wasm._neldec_npm_stream_end(stream);
        if (!ended) {
            await chunks.stop();
        }
    }
}
