// The npm package's decode against the loop a JavaScript programmer would
// write (a DataView, Math.pow, Math.fround), on 1M random records in one
// run, rounds of each interleaved; and how many of the 2^24 encodings that
// loop gets wrong, against the package.
//
//   node bench/node_compare.mjs [--quick] [--records=N] [PACKAGE_DIR]
//
// PACKAGE_DIR is the built package, build/npm/node/neldec by default (the
// npm preset); --records sets how many a call decodes (1M).
import path from "node:path";
import { fileURLToPath } from "node:url";

const args = process.argv.slice(2);
const quick = args.includes("--quick");
const asked = args.find((a) => a.startsWith("--records="));
const here = path.dirname(fileURLToPath(import.meta.url));
const dir = args.find((a) => !a.startsWith("--")) ?? path.join(here, "..", "build", "npm", "node", "neldec");
const neldec = await import(path.resolve(dir, "index.js"));

// The obvious loop: the mantissa times the base to the exponent, in double,
// then rounded to float32. It rounds twice, once in Math.pow or the product
// and once in Math.fround.
function decodeLoop(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const n = Math.floor(bytes.length / 3);
    const values = new Float32Array(n);
    const valid = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
        const control = view.getUint8(3 * i);
        if ((control & 0x40) === 0) {
            values[i] = NaN;
            continue;
        }
        valid[i] = 1;
        const mantissa = control & 0x80 ? view.getInt16(3 * i + 1) : view.getUint16(3 * i + 1);
        const exponent = (control & 0x0f) - (control & 0x10);
        values[i] = Math.fround(mantissa * Math.pow(control & 0x20 ? 10 : 2, exponent));
    }
    return { values, valid };
}

function median(times) {
    const sorted = [...times].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

function timed(call, bytes) {
    const start = process.hrtime.bigint();
    call(bytes);
    return Number(process.hrtime.bigint() - start) / 1e6;
}

const records = asked ? Number(asked.slice("--records=".length)) : quick ? 10000 : 1 << 20;
const bytes = new Uint8Array(3 * records);
let seed = 12345;
for (let i = 0; i < bytes.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    bytes[i] = seed >>> 24;
}
const rounds = quick ? 3 : Math.max(31, Math.min(1001, Math.round(31 * (1 << 20) / records)));
const times = { package: [], loop: [] };
for (let r = 0; r < rounds; r++) {
    times.package.push(timed((b) => neldec.decode(b), bytes));
    times.loop.push(timed(decodeLoop, bytes));
}
const ms = { package: median(times.package), loop: median(times.loop) };
console.log(`decode of ${records} records, median of ${rounds} interleaved rounds (Node ${process.versions.node}):`);
console.log(`  neldec.decode      ${ms.package.toFixed(2)} ms  (${(1e6 * ms.package / records).toFixed(2)} ns a record)`);
console.log(`  the obvious loop   ${ms.loop.toFixed(2)} ms  (${(1e6 * ms.loop / records).toFixed(2)} ns a record)`);
console.log(`  the package is ${(ms.loop / ms.package).toFixed(1)} times as fast`);

// Every encoding, or a slice of them with --quick.
const all = quick ? 1 << 16 : 1 << 24;
const every = new Uint8Array(3 * all);
for (let i = 0; i < all; i++) {
    const e = quick ? i * 256 + 0x7d : i;
    every[3 * i] = e >>> 16;
    every[3 * i + 1] = (e >>> 8) & 0xff;
    every[3 * i + 2] = e & 0xff;
}
const exact = neldec.decode(every).values;
const loop = decodeLoop(every).values;
const exactBits = new Uint32Array(exact.buffer);
const loopBits = new Uint32Array(loop.buffer);
let wrong = 0;
let example = -1;
for (let i = 0; i < all; i++) {
    if (exactBits[i] !== loopBits[i] && !(Number.isNaN(exact[i]) && Number.isNaN(loop[i]))) {
        wrong++;
        example = example < 0 ? i : example;
    }
}
console.log(`the loop gets ${wrong} of ${all} encodings wrong` + (example < 0 ? "" :
    `, such as ${Buffer.from(every.subarray(3 * example, 3 * example + 3)).toString("hex").toUpperCase()}: ` +
    `${neldec.text(loop[example], "exact")} for ${neldec.text(exact[example], "exact")}`));
