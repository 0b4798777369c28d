// The Node-RED nodes, installed from their tarball with the package's, run
// by a real Node-RED (pinned in package-lock.json) under
// node-red-node-test-helper: each input form, each output form, each fault,
// and the example flow the editor's Import menu offers.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, test } from "node:test";

import { installed, nodeTarball, tarball, testPackages } from "./common.mjs";

const project = installed("node-red-user", [tarball, nodeTarball]);
const contrib = path.join(project, "node_modules", "node-red-contrib-neldec");
const manifest = JSON.parse(fs.readFileSync(path.join(contrib, "package.json"), "utf8"));
const nodes = createRequire(path.join(contrib, "package.json"))(path.join(contrib, manifest["node-red"].nodes.neldec));
const require = createRequire(path.join(testPackages, "index.js"));
// The helper looks for Node-RED from the working directory up.
process.chdir(path.dirname(testPackages));
const helper = require("node-red-node-test-helper");
helper.init(require.resolve("node-red"));

before(() => new Promise((resolve) => helper.startServer(resolve)));
after(() => new Promise((resolve) => helper.stopServer(resolve)));

// Loads a flow of one node wired to a helper node, sends each message and
// gives back what came out, the node's statuses and its errors.
async function run(node, messages, expected = messages.length) {
    const flow = [{ id: "n", wires: [["out"]], ...node }, { id: "out", type: "helper" }];
    await helper.load(nodes, flow);
    const n = helper.getNode("n");
    const out = helper.getNode("out");
    const got = [];
    const statuses = [];
    const errors = [];
    n.on("call:status", (call) => statuses.push(call.args[0]));
    n.on("call:error", (call) => errors.push(call.args));
    const done = new Promise((resolve) => {
        out.on("input", (msg) => {
            got.push(msg);
            if (got.length === expected) {
                resolve();
            }
        });
        if (expected === 0) {
            setTimeout(resolve, 50);
        }
    });
    messages.forEach((msg) => n.receive(msg));
    // A message that never comes fails the test, not the run.
    let timer;
    try {
        await Promise.race([done, new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`${got.length} of ${expected} messages: ${JSON.stringify(errors)}`)),
                               5000);
        })]);
    } finally {
        clearTimeout(timer);
        await helper.unload();
    }
    return { got, statuses, errors };
}

const decode = (settings) => ({ type: "neldec-decode", ...settings });
const encode = (settings) => ({ type: "neldec-encode", ...settings });
const v = Math.fround;

test("decode takes a Buffer, bytes, registers in each word order, and hex", async () => {
    const record = [0x7d, 0x00, 0x2d, 0x40, 0x00, 0x01];
    const cases = [
        [{}, Buffer.from(record)],
        [{ input: "buffer" }, Buffer.from(record)],
        [{ input: "bytes" }, record],
        [{ input: "hex" }, "7D 00 2D 40 00 01"],
        [{}, "7d 00 2d 40 00 01\n"],
        [{}, "00000000: 7d00 2d40 0001                             }.-@..\n"],
        [{ input: "registers", skip: 1, stride: 4 }, [0x007d, 0x002d, 0x0040, 0x0001]],
        [{ input: "registers", skip: 1, stride: 4, words: "little" }, [0x7d00, 0x2d00, 0x4000, 0x0100]],
        [{ input: "registers", skip: 1, stride: 4, words: "big-swap" }, [0x002d, 0x007d, 0x0001, 0x0040]],
        [{ input: "registers", skip: 1, stride: 4, words: "little-swap" }, [0x2d00, 0x7d00, 0x0100, 0x4000]],
        [{ input: "registers" }, [0x7d00, 0x2d40, 0x0001]],
        [{ order: "lhc" }, Buffer.from([0x2d, 0x00, 0x7d, 0x01, 0x00, 0x40])],
        [{ skip: 2, stride: 4 }, Buffer.from([0xee, 0xee, 0x7d, 0x00, 0x2d, 0xee, 0x40, 0x00, 0x01])],
    ];
    for (const [settings, payload] of cases) {
        const { got, errors } = await run(decode(settings), [{ payload }]);
        assert.deepEqual(errors, [], JSON.stringify(settings));
        assert.deepEqual(got[0].payload, [v(0.045), 1], JSON.stringify(settings));
    }
});

test("decode gives an array, a message per value with its topic, or named values", async () => {
    const payload = Buffer.from("7d002d300001400001", "hex");
    const cases = [
        [{}, [[v(0.045), null, 1]]],
        [{ invalid: "skip" }, [[v(0.045), 1]]],
        [{ output: "object", names: "setpoint, status, actual" }, [{ setpoint: v(0.045), status: null, actual: 1 }]],
        [{ output: "object", names: "setpoint" }, [{ setpoint: v(0.045), 1: null, 2: 1 }]],
    ];
    for (const [settings, payloads] of cases) {
        const { got, statuses } = await run(decode(settings), [{ payload }]);
        assert.deepEqual(got.map((m) => m.payload), payloads, JSON.stringify(settings));
        assert.deepEqual(statuses.at(-1), { fill: "yellow", shape: "dot", text: "3 values, 1 invalid" });
    }
    const each = await run(decode({ output: "each", names: "a, b, c" }), [{ payload, topic: "plant/line1" }], 3);
    assert.deepEqual(each.got.map((m) => [m.topic, m.payload]),
                     [["plant/line1/a", v(0.045)], ["plant/line1/b", null], ["plant/line1/c", 1]]);
    const skipped = await run(decode({ output: "each", invalid: "skip" }), [{ payload }], 2);
    assert.deepEqual(skipped.got.map((m) => [m.topic, m.payload]), [["0", v(0.045)], ["2", 1]]);
    // A msg property overrides the node's setting of that name.
    const overridden = await run(decode({ output: "object", names: "x" }),
                                 [{ payload, output: "array", invalid: "skip", skip: 3 }]);
    assert.deepEqual(overridden.got[0].payload, [1]);
});

test("encode gives a Buffer, bytes, registers or hex, and the value", async () => {
    const cases = [
        [{}, 0.045, Buffer.from([0x7d, 0x00, 0x2d])],
        [{ output: "bytes" }, "0.045", [0x7d, 0x00, 0x2d]],
        [{ output: "registers" }, "0.045", [0x007d, 0x002d]],
        [{ output: "registers", words: "little-swap" }, "0.045", [0x2d00, 0x7d00]],
        [{ output: "hex" }, "0.045", "7D002D"],
        [{ output: "hex", rounding: "down" }, "0.045", "7AAFC7"],
        [{ output: "hex" }, "-1", "C0FFFF"],
    ];
    for (const [settings, payload, expected] of cases) {
        const { got, statuses } = await run(encode(settings), [{ payload }]);
        assert.deepEqual(got[0].payload, expected, JSON.stringify(settings));
        assert.equal(statuses.at(-1).fill, "green");
    }
    const { got } = await run(encode({ output: "hex" }), [{ payload: "0.045" }]);
    assert.equal(got[0].value, v(0.045));
    // What encode's registers hold, decode's registers read back.
    const there = await run(encode({ output: "registers", words: "big-swap" }), [{ payload: "-1.5e3" }]);
    const back = await run(decode({ input: "registers", words: "big-swap", skip: 1, stride: 4 }),
                           [{ payload: there.got[0].payload }]);
    assert.deepEqual(back.got[0].payload, [-1500]);
});

test("bad input is node.error(message, msg) and a red status, and the flow goes on", async () => {
    const cases = [
        [decode({}), { payload: 42 }, "not_bytes"],
        [decode({}), { payload: [0x7d, 0, 0x2d] }, "not_bytes"],
        [decode({ input: "bytes" }), { payload: [0x7d, 0, 300] }, "not_bytes", { payload: [0x40, 0, 1] }],
        [decode({ input: "registers", skip: 1, stride: 4 }), { payload: [0x10000] }, "not_bytes",
         { payload: [0x40, 1] }],
        [decode({ input: "registers", words: "big-swap", skip: 1, stride: 4 }), { payload: [1, 2, 3] }, "not_bytes",
         { payload: [1, 0x40] }],
        [decode({ input: "buffer" }), { payload: "7d002d" }, "not_bytes"],
        [decode({}), { payload: "7d002d zz" }, "malformed_dump"],
        [decode({}), { payload: Buffer.from([0x7d, 0, 0x2d, 0x40]) }, "partial_record"],
        [decode({ skip: 9 }), { payload: Buffer.from([0x7d, 0, 0x2d]) }, "short_of_skip",
         { payload: Buffer.from([0x40, 0, 1]), skip: 0 }],
        [decode({ invalid: "fail" }), { payload: Buffer.from("7d002d300001", "hex") }, "invalid_record"],
        [decode({ stride: 2 }), { payload: Buffer.from([0x7d, 0, 0x2d]) }, "invalid_option",
         { payload: Buffer.from([0x40, 0, 1]), stride: 3 }],
        [decode({}), { payload: Buffer.from([0x7d, 0, 0x2d]), order: "xyz" }, "invalid_option"],
        [decode({ output: "csv" }), { payload: Buffer.from([0x7d, 0, 0x2d]) }, "invalid_option",
         { payload: Buffer.from([0x40, 0, 1]), output: "array" }],
        [encode({}), { payload: "x" }, "not_a_number"],
        [encode({}), { payload: "1e30" }, "out_of_range"],
        [encode({}), { payload: "1", rounding: "sideways" }, "invalid_option"],
    ];
    for (const [node, msg, code, good = node.type === "neldec-decode" ? { payload: Buffer.from([0x40, 0, 1]) }
                                                                      : { payload: 1 }] of cases) {
        // The bad message and a good one after it: the second still comes out.
        const { got, statuses, errors } = await run(node, [msg, good], 1);
        assert.equal(errors.length, 1, code);
        assert.equal(typeof errors[0][0], "string");
        assert.equal(errors[0][1].payload, msg.payload);
        assert.deepEqual(statuses[0], { fill: "red", shape: "ring", text: code }, errors[0][0]);
        assert.equal(got.length, 1);
    }
});

test("the example flow, as the editor imports it, gives the values", async () => {
    const flow = JSON.parse(fs.readFileSync(path.join(contrib, "examples", "decode-registers.json"), "utf8"));
    // The editor imports a flow into a tab; the inject and debug nodes are
    // Node-RED's own, and helper nodes stand in for them.
    const loaded = [{ id: "tab", type: "tab" }, ...flow.map((n) => (
        { ...n, z: "tab", type: ["inject", "debug"].includes(n.type) ? "helper" : n.type }))];
    await helper.load(nodes, loaded);
    const results = {};
    const done = Promise.all(flow.filter((n) => n.type === "debug").map((n) => new Promise((resolve) => {
        helper.getNode(n.id).on("input", (msg) => {
            results[n.name] = msg.payload;
            resolve();
        });
    })));
    for (const inject of flow.filter((n) => n.type === "inject")) {
        const payload = inject.payloadType === "json" ? JSON.parse(inject.payload) : inject.payload;
        inject.wires[0].forEach((id) => helper.getNode(id).receive({ payload }));
    }
    await done;
    await helper.unload();
    assert.deepEqual(results, { values: { setpoint: v(0.045), actual: 1 }, "registers to write": [0x007d, 0x002d] });
});

test("the editor's form and help are there for each node", () => {
    const html = fs.readFileSync(path.join(contrib, "neldec.html"), "utf8");
    for (const type of ["neldec-decode", "neldec-encode"]) {
        assert.match(html, new RegExp(`registerType\\("${type}"`));
        assert.match(html, new RegExp(`data-template-name="${type}"`));
        assert.match(html, new RegExp(`data-help-name="${type}"`));
    }
});
