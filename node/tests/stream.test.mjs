// decodeStream held to nelfp decode on the same input: dumps from the real
// xxd, od and hexdump, packed records, text records, read in chunks of any
// size from Node streams and web streams, and the faults in nelfp's words.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Readable } from "node:stream";
import test from "node:test";

import { neldec, nelfp, readValues, sameFloats, scratch } from "./common.mjs";

const dir = scratch("stream");
const bytes = new Uint8Array(30011).map((_, i) => (i * 2654435761) >>> 24);
const packed = path.join(dir, "records.bin");
fs.writeFileSync(packed, bytes.subarray(0, 30000));

// Chunks of 1 to 13 bytes, as a slow pipe gives them.
function* smallChunks(data) {
    for (let at = 0, n = 1; at < data.length; at += n, n = (n % 13) + 1) {
        yield data.subarray(at, at + n);
    }
}

const sources = {
    "a file stream": (data) => Readable.from([Buffer.from(data)]),
    "small chunks": (data) => Readable.from(smallChunks(data)),
    "a web ReadableStream": (data) => {
        const chunks = smallChunks(data);
        return new ReadableStream({
            pull(controller) {
                const next = chunks.next();
                if (next.done) {
                    controller.close();
                } else {
                    controller.enqueue(next.value);
                }
            },
        });
    },
};

async function collect(readable, options) {
    const values = [];
    const valid = [];
    const offsets = [];
    for await (const block of neldec.decodeStream(readable, options)) {
        values.push(...block.values);
        valid.push(...block.valid);
        offsets.push(...Array.from(block.values, (_, i) => block.offset + i * (options.stride ?? 3)));
    }
    return { values: Float32Array.from(values), valid: Uint8Array.from(valid), offsets };
}

async function assertAsNelfp(input, args, options) {
    const run = nelfp(["decode", "--format=shortest", ...args], input);
    assert.equal(run.stderr, "");
    const expected = readValues(run.stdout);
    const csv = nelfp(["decode", "--csv", ...args], input).stdout.toString().trim().split("\n").slice(1);
    const offsets = csv.map((row) => Number(row.split(",")[2]));
    for (const [name, source] of Object.entries(sources)) {
        const got = await collect(source(input), options);
        assert.equal(sameFloats(got.values, expected.values), "", name);
        assert.deepEqual(got.valid, expected.valid, name);
        if (options.input !== "text") {
            assert.deepEqual(got.offsets, offsets, name);
        }
    }
}

const dumps = [
    ["xxd", []], ["xxd", ["-s", "3"]], ["xxd", ["-p"]], ["xxd", ["-c", "7", "-g", "3", "-u"]],
    ["od", ["-tx1"]], ["od", ["-Ax", "-tx1z", "-w9"]], ["hexdump", ["-C"]],
];

test("a dump from the real tools decodes as nelfp decode --hex decodes it", async () => {
    for (const [tool, args] of dumps) {
        const dump = execFileSync(tool, [...args, packed], { maxBuffer: 1 << 28 });
        await assertAsNelfp(dump, ["--hex"], { input: "hex" });
        await assertAsNelfp(dump, ["--hex", "--order=lch", "--skip=7", "--stride=5", "--count=4000"],
                            { input: "hex", order: "lch", skip: 7, stride: 5, count: 4000 });
    }
});

test("packed records and text records decode as nelfp decodes them", async () => {
    const whole = bytes.subarray(0, 30000);
    await assertAsNelfp(whole, ["--binary"], { input: "binary" });
    await assertAsNelfp(bytes, ["--binary", "--skip=2", "--stride=4", "--count=7000"],
                        { skip: 2, stride: 4, count: 7000 });
    const lines = [];
    for (let i = 0; i + 3 <= 3000; i += 3) {
        const hex = Buffer.from(bytes.subarray(i, i + 3)).toString("hex");
        lines.push(i % 7 === 0 ? `0x${hex.slice(0, 2)} 0x${hex.slice(2, 4)} 0x${hex.slice(4)}  # note` : hex);
        if (i % 11 === 0) {
            lines.push("", "# a comment");
        }
    }
    const text = Buffer.from(lines.join("\r\n"));
    await assertAsNelfp(text, [], { input: "text" });
    await assertAsNelfp(text, ["--count=17"], { input: "text", count: 17 });
});

test("a dump of a long run of zeros is given in bounded blocks", async () => {
    const sparse = path.join(dir, "sparse.bin");
    fs.writeFileSync(sparse, "");
    fs.truncateSync(sparse, 30 << 20);
    const dump = execFileSync("od", ["-Ax", "-tx1", sparse]);
    let records = 0;
    let largest = 0;
    for await (const block of neldec.decodeStream(Readable.from([dump]), { input: "hex" })) {
        assert.equal(block.offset, 3 * records);
        records += block.values.length;
        largest = Math.max(largest, block.values.length);
    }
    assert.equal(records, (30 << 20) / 3);
    // 65536 records, and the rest of the line that reaches them (od's 16 bytes).
    assert.ok(largest <= (1 << 16) + 6, `a block of ${largest} records`);
});

test("the count stops the reading, and the stream is let go", async () => {
    let pulled = 0;
    async function* endless() {
        for (;;) {
            pulled++;
            yield Buffer.from("40 00 01\n");
        }
    }
    const got = await collect(endless(), { input: "hex", count: 5 });
    assert.deepEqual(got.values, Float32Array.of(1, 1, 1, 1, 1));
    assert.ok(pulled <= 6);
    const stream = Readable.from(smallChunks(bytes));
    await collect(stream, { count: 2 });
    assert.ok(stream.destroyed);
});

// nelfp's words for a stream's fault: its "-:LINE: " as the package's "line LINE: ".
function nelfpWords(input, args) {
    const run = nelfp(["decode", ...args], input);
    assert.equal(run.status, 2, run.stderr);
    return run.stderr.split("\n")[0].replace(/^nelfp: -(:(\d+))?: /, (_, __, line) => (line ? `line ${line}: ` : ""));
}

test("faults come after the records before them, with nelfp's words", async () => {
    const cut = execFileSync("xxd", [], { input: bytes.subarray(0, 3001) });
    const cases = [
        [cut, ["--hex"], { input: "hex" }, "partial_record", 1000],
        [bytes.subarray(0, 3001), ["--binary"], {}, "partial_record", 1000],
        [Buffer.from("7d 00 2d\n40 00 01\n"), ["--hex", "--skip=20"], { input: "hex", skip: 20 }, "short_of_skip", 0],
        [Buffer.concat([cut.subarray(0, 3 * 68), execFileSync("xxd", ["-e", "-s", "48"], { input: bytes })]),
         ["--hex"], { input: "hex" }, "malformed_dump", 16],
        [Buffer.from("7D 00 2D\n40 00 01\nDATA 1\n40 00 01\n"), [], { input: "text" }, "malformed_record", 2],
        [Buffer.from(`7D 00 2D\n${"0".repeat(5000)}\n`), [], { input: "text" }, "line_too_long", 1],
    ];
    for (const [input, args, options, code, records] of cases) {
        const message = nelfpWords(input, args);
        for (const source of Object.values(sources)) {
            let given = 0;
            await assert.rejects(async () => {
                for await (const block of neldec.decodeStream(source(input), options)) {
                    given += block.values.length;
                }
            }, (e) => e instanceof RangeError && e.code === code && e.message === message, message);
            assert.equal(given, records, message);
        }
    }
});

test("bad streams and options throw at once", async () => {
    const cases = [
        [42, {}, TypeError, "not_a_stream"],
        [Readable.from(["7d 00 2d"]), {}, TypeError, "not_bytes"],
        [Readable.from([Buffer.from("7d 00 2d")]), { input: "dump" }, RangeError, "invalid_option"],
        [Readable.from([Buffer.from("7d 00 2d")]), { input: "text", stride: 4 }, RangeError, "invalid_option"],
        [Readable.from([Buffer.from("7d 00 2d")]), { input: "hex", offsets: "h" }, RangeError, "invalid_option"],
    ];
    for (const [readable, options, type, code] of cases) {
        await assert.rejects(() => collect(readable, options), (e) => e instanceof type && e.code === code);
    }
    // A text stream is text: a hex dump as strings reads as its bytes would.
    const got = await collect(Readable.from(["7d 00 2d\n", "40 00 01\n"]), { input: "hex" });
    assert.deepEqual(got.values, Float32Array.of(0.045, 1));
});
