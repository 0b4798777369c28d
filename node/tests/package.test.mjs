// The package's calls held to nelfp on the same inputs: every encoding
// decoded, explanations, encodings, texts, the record policy's table, and
// the faults with their codes and nelfp's words.
import assert from "node:assert/strict";
import path from "node:path";
import test from "node:test";

import { hexBytes, kernel, neldec, nelfp, readValues, sameFloats, sourceDir, tableRows } from "./common.mjs";

// The module decodes with the build's vector kernel, which the next test so
// holds to nelfp on every encoding.
test("the module's block decoder kernel is the build's", () => {
    assert.equal(neldec.kernel, kernel);
});

test("decode of all 2^24 encodings is nelfp decode --binary --format=shortest's", () => {
    const bytes = new Uint8Array(3 << 24);
    for (let i = 0; i < 1 << 24; i++) {
        bytes[3 * i] = i >>> 16;
        bytes[3 * i + 1] = (i >>> 8) & 0xff;
        bytes[3 * i + 2] = i & 0xff;
    }
    const { values, valid } = neldec.decode(bytes);
    const run = nelfp(["decode", "--binary", "--format=shortest"], bytes);
    assert.equal(run.status, 1); // some are invalid
    const expected = readValues(run.stdout);
    assert.equal(sameFloats(values, expected.values), "");
    assert.deepEqual(valid, expected.valid);
});

test("layouts decode the records nelfp decodes", () => {
    const bytes = new Uint8Array(100007).map((_, i) => (i * 2654435761) >>> 24);
    // Every byte order at strides 3 and 4, which the vector kernel takes
    // with a shuffle of its own for each; then layouts of more records than
    // decode takes in one run.
    const kernelLayouts = neldec.names.orders.flatMap((order) => [[order, 0, 3, 3000], [order, 1, 4, 2400]]);
    for (const [order, skip, stride, count] of [...kernelLayouts, ["hlc", 2, 3, undefined],
                                                ["lhc", 1, 4, undefined], ["lhc", 3, 4, undefined],
                                                ["hcl", 5, 1000, 7], ["clh", 0, 3, 0], ["lch", 2, 5, 3000]]) {
        const options = { order, skip, stride, count };
        const args = ["decode", "--binary", "--format=shortest", `--order=${order}`, `--skip=${skip}`,
                      `--stride=${stride}`, ...(count === undefined ? [] : [`--count=${count}`])];
        const run = nelfp(args, bytes);
        if (run.status === 2) {
            // The records before a partial one are nelfp's; the package throws.
            assert.throws(() => neldec.decode(bytes, options), { message: nelfpWords(run) });
            continue;
        }
        const expected = readValues(run.stdout);
        const got = neldec.decode(bytes, options);
        assert.equal(sameFloats(got.values, expected.values), "", JSON.stringify(options));
        assert.deepEqual(got.valid, expected.valid);
    }
    // Every form of bytes is the same bytes.
    const record = [0x7d, 0x00, 0x2d];
    for (const form of [record, Uint8Array.from(record), Buffer.from(record), Uint8Array.from(record).buffer,
                        new DataView(Uint8Array.from([0, ...record]).buffer, 1)]) {
        assert.deepEqual(neldec.decode(form).values, Float32Array.of(0.045));
    }
});

test("explain gives the object nelfp explain --json writes", () => {
    const cases = ["7D002D", "300001", "400001", "C0FFFF", "E08000", "FDFFFF", "6FFFFF", "5D0001", "7F0000", "BFFFFF"];
    for (let i = 0; i < 200; i++) {
        cases.push(((i * 2654435761) >>> 8).toString(16).padStart(6, "0").slice(-6).toUpperCase());
    }
    for (const text of cases) {
        const expected = JSON.parse(nelfp(["explain", "--json", text]).stdout.toString());
        assert.deepEqual(neldec.explain(hexBytes(text)), expected, text);
    }
    assert.deepEqual(neldec.explain("7D 00 2D"), neldec.explain([0x7d, 0, 0x2d]));
});

test("encode and text give nelfp encode's bytes and nelfp decode's digits", () => {
    for (const rounding of ["nearest", "down", "up", "toward-zero"]) {
        for (const number of ["0.045", "-1.5e3", "1e-16", "65535e15", "-32768e15", "0.1", "3.14159265358979", "0"]) {
            const run = nelfp(["encode", `--round=${rounding}`, "--", number]);
            if (run.status !== 0) {
                assert.throws(() => neldec.encode(number, { rounding }), { message: nelfpWords(run) });
                continue;
            }
            const bytes = run.stdout.toString().trim();
            const got = neldec.encode(number, { rounding });
            assert.equal(Buffer.from(got.bytes).toString("hex").toUpperCase(), bytes.replaceAll(" ", ""));
            assert.equal(got.value, neldec.decode(got.bytes).values[0]);
            assert.deepEqual(neldec.encode(Number(number), { rounding }).bytes.length, 3);
        }
    }
    // A number is encoded as the double it is, a text as its exact digits.
    assert.deepEqual(neldec.encode(0.045).bytes, neldec.encode("0.045").bytes);
    assert.deepEqual(neldec.encode(12345678901234567890n).bytes, neldec.encode("12345678901234567890").bytes);
    for (const format of ["fixed", "shortest", "exact"]) {
        for (const text of ["7D002D", "C0FFFF", "6FFFFF", "7D0005"]) {
            const line = nelfp(["decode", `--format=${format}`], Buffer.from(`${text}\n`)).stdout.toString().trim();
            assert.equal(neldec.text(neldec.decode(hexBytes(text)).values[0], format), line);
        }
    }
    assert.equal(neldec.text(0.045), "0.045");
});

test("the record policy's table, as nelfp and the page follow it", () => {
    const table = path.join(sourceDir, "tests", "record_policy_cases.txt");
    for (const [data, order, skip, stride, count, records, problem] of tableRows(table, "layout")) {
        const options = { order, skip: Number(skip), stride: Number(stride),
                          count: count === "-" ? undefined : Number(count) };
        const call = () => neldec.decode(hexBytes(data), options);
        if (problem === "refused") {
            assert.throws(call, { name: "RangeError", code: "invalid_option" });
        } else if (problem) {
            assert.throws(call, { name: "RangeError", message: problem });
        } else {
            assert.equal(call().values.length, Number(records));
        }
    }
    const calls = {
        rounding: (name) => neldec.encode(1, { rounding: name }),
        format: (name) => neldec.text(1, name),
        order: (name) => neldec.decode([0x40, 0, 1], { order: name }),
    };
    for (const [kind, taken, refused] of tableRows(table, "names")) {
        taken.split(" ").forEach((name) => calls[kind](name));
        for (const name of refused.split(" ")) {
            assert.throws(() => calls[kind](name), { name: "RangeError", code: "invalid_option" });
        }
    }
});

// nelfp's words for a fault, after its "nelfp: " and any "FILE: ".
function nelfpWords(run) {
    assert.notEqual(run.status, 0, run.stderr);
    return run.stderr.split("\n")[0].replace(/^nelfp: (-: )?/, "");
}

test("bad input throws with the fault's code and nelfp's words", () => {
    const nelfpCases = [
        [() => neldec.decode([0x7d, 0, 0x2d, 0x40, 0]), ["decode", "--binary"], [0x7d, 0, 0x2d, 0x40, 0],
         RangeError, "partial_record"],
        [() => neldec.decode([0, 0], { skip: 5 }), ["decode", "--binary", "--skip=5"], [0, 0], RangeError,
         "short_of_skip"],
        [() => neldec.encode("1e30"), ["encode", "1e30"], [], RangeError, "out_of_range"],
        [() => neldec.encode("0x12"), ["encode", "0x12"], [], TypeError, "not_a_number"],
        [() => neldec.encode(""), ["encode", ""], [], TypeError, "not_a_number"],
        [() => neldec.encode(-1e300), ["encode", "-1e+300"], [], RangeError, "out_of_range"],
    ];
    for (const [call, args, input, type, code] of nelfpCases) {
        const message = nelfpWords(nelfp(args, Buffer.from(input)));
        assert.throws(call, (e) => e instanceof type && e.code === code && e.message === message, message);
    }
    const words = [
        [() => neldec.decode([0, 0, 0], { order: "xyz" }), RangeError, "invalid_option",
         "unknown byte order 'xyz' (chl, clh, hlc, lhc, hcl or lch)"],
        [() => neldec.encode(1, { rounding: "Nearest" }), RangeError, "invalid_option",
         "unknown rounding 'Nearest' (nearest, down, up or toward-zero)"],
        [() => neldec.text(1, "round"), RangeError, "invalid_option", "unknown format 'round' (fixed, shortest or exact)"],
        [() => neldec.decode([0, 0, 0], { stride: 2 }), RangeError, "invalid_option",
         "invalid stride 2: the stride is at least 3, the bytes of one record"],
        [() => neldec.decode([0, 0, 0], { skip: 1.5 }), RangeError, "invalid_option",
         "invalid skip 1.5 (a whole number, at least 0)"],
        [() => neldec.decode([0, 0, 0], { count: "3" }), TypeError, "invalid_option",
         "invalid count: expected a number, got string"],
        [() => neldec.decode("7D002D"), TypeError, "not_bytes",
         "expected bytes (a Uint8Array, a Buffer, an ArrayBuffer or an array of bytes), got string"],
        [() => neldec.decode([0, 256, 0]), RangeError, "not_bytes",
         "expected bytes: element 1 is 256, not a byte (0 to 255)"],
        [() => neldec.explain([0x7d, 0]), RangeError, "not_bytes", "expected three bytes, got 2"],
        [() => neldec.explain("7D 00"), TypeError, "not_bytes", "'7D 00': not three hex bytes or six hex digits"],
        [() => neldec.encode(null), TypeError, "not_a_number", "expected a number or a decimal text, got null"],
        [() => neldec.encode(NaN), TypeError, "not_a_number", "'NaN': not a decimal number"],
        [() => neldec.encode(-Infinity), RangeError, "out_of_range", "'-Infinity': out of range"],
        [() => neldec.text("1"), TypeError, "not_a_number", "expected a number, got string"],
    ];
    for (const [call, type, code, message] of words) {
        assert.throws(call, (e) => e instanceof type && e.code === code && e.message === message, message);
    }
});
