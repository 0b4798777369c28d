// The package as a user gets it: its tarball installed into an empty
// project with npm install --offline, imported from a plain .mjs file and
// from TypeScript, whose declarations tsc holds the calls to.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import { installed, tarball, testPackages } from "./common.mjs";

const project = installed("consumer", [tarball]);

function run(command, args) {
    const ran = spawnSync(command, args, { cwd: project, encoding: "utf8", env: { ...process.env, NODE_PATH: "" } });
    return { output: ran.stdout + ran.stderr, status: ran.status };
}

test("the tarball holds the module, its WebAssembly and its types, and depends on nothing", () => {
    const dir = path.join(project, "node_modules", "neldec");
    const manifest = JSON.parse(fs.readFileSync(path.join(dir, "package.json"), "utf8"));
    assert.equal(manifest.dependencies, undefined);
    assert.deepEqual(fs.readdirSync(dir).sort(),
                     ["LICENSE", "README.md", "index.d.ts", "index.js", "neldec_wasm.js", "package.json"]);
    assert.deepEqual(fs.readdirSync(path.join(project, "node_modules")).filter((n) => !n.startsWith(".")), ["neldec"]);
});

test("a plain .mjs file imports it and calls it", () => {
    fs.writeFileSync(path.join(project, "use.mjs"), `
import * as neldec from "neldec";
const { values, valid } = neldec.decode(Buffer.from("7d002d300001", "hex"));
console.log(values, valid);
console.log(neldec.encode("0.045").hex, neldec.explain([0x7d, 0, 0x2d]).exact);
`);
    assert.deepEqual(run(process.execPath, ["use.mjs"]), {
        output: "Float32Array(2) [ 0.04500000178813934, NaN ] Uint8Array(2) [ 1, 0 ]\n" +
                "7D002D 0.04500000178813934326171875\n",
        status: 0,
    });
});

const tsconfig = {
    compilerOptions: { module: "nodenext", moduleResolution: "nodenext", target: "es2022", strict: true,
                       noEmit: true, types: [], lib: ["es2022"] },
};

function tsc(source) {
    fs.writeFileSync(path.join(project, "tsconfig.json"), JSON.stringify({ ...tsconfig, files: ["use.mts"] }));
    fs.writeFileSync(path.join(project, "use.mts"), source);
    return run(process.execPath, [path.join(testPackages, "typescript", "bin", "tsc"), "-p", "."]);
}

test("TypeScript takes its declarations", () => {
    assert.deepEqual(tsc(`
import * as neldec from "neldec";
import type { Block, Explanation, NeldecError } from "neldec";
const decoded: { values: Float32Array; valid: Uint8Array } = neldec.decode(new Uint8Array(6), { order: "lhc", stride: 3 });
const encoded: { bytes: Uint8Array; value: number; hex: string } = neldec.encode("0.045", { rounding: "toward-zero" });
const x: Explanation = neldec.explain("7D 00 2D");
const digits: string | null = x.exact;
const shown: string = neldec.text(decoded.values[0] ?? 0, "exact");
async function read(stream: AsyncIterable<Uint8Array>): Promise<number> {
    let n = 0;
    for await (const block of neldec.decodeStream(stream, { input: "hex", skip: 2 })) {
        const b: Block = block;
        n += b.values.length + b.offset;
    }
    return n;
}
let code: string = "";
try {
    neldec.encode("x");
} catch (e) {
    code = (e as NeldecError).code;
}
export const used = [code, encoded, digits, shown, read];
`), { output: "", status: 0 });
    // And refuses what the calls do not take.
    const wrong = tsc(`
import * as neldec from "neldec";
neldec.decode(42);
neldec.encode(1, { rounding: "sideways" });
neldec.text(1, "round");
`);
    assert.equal(wrong.status, 2, wrong.output);
    assert.equal(wrong.output.match(/error TS/g).length, 3, wrong.output);
});
