// What the package's tests share: the package as built, nelfp built
// natively to hold it to, and a scratch directory.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

function required(name) {
    const value = process.env[name];
    if (!value) {
        throw new Error(`${name} is not set: run the tests with ctest in the npm preset's build directory`);
    }
    return value;
}

export const packageDir = required("NELDEC_PACKAGE");
export const nodesDir = required("NELDEC_NODES");
export const sourceDir = required("NELDEC_SOURCE_DIR");
export const testPackages = required("NELDEC_TEST_PACKAGES");
// The block decoder's kernel the build chose: "wasm_simd" when built with SIMD.
export const kernel = required("NELDEC_KERNEL");
export const neldec = await import(path.join(packageDir, "index.js"));

export function scratch(name) {
    const dir = path.join(required("NELDEC_SCRATCH"), name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    return dir;
}

// nelfp's run: { stdout (a Buffer), stderr (text), status }. Its standard
// input is a file, which it may stop reading at any point (--count).
let inputs = 0;
export function nelfp(args, input = Buffer.alloc(0)) {
    const file = path.join(required("NELDEC_SCRATCH"), `nelfp-input-${process.pid}-${inputs++}`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, input);
    const fd = fs.openSync(file, "r");
    try {
        const run = spawnSync(required("NELDEC_NELFP"), args, { stdio: [fd, "pipe", "pipe"], maxBuffer: 1 << 30 });
        if (run.error) {
            throw run.error;
        }
        return { stdout: run.stdout, stderr: run.stderr.toString(), status: run.status };
    } finally {
        fs.closeSync(fd);
        fs.rmSync(file);
    }
}

// The values of nelfp decode --format=shortest's lines read back as float32,
// NaN for "invalid", and the valid flags.
export function readValues(stdout) {
    let lines = 0;
    for (let at = stdout.indexOf(10); at !== -1; at = stdout.indexOf(10, at + 1)) {
        lines++;
    }
    const values = new Float32Array(lines);
    const valid = new Uint8Array(lines);
    for (let i = 0, start = 0; i < lines; i++) {
        const end = stdout.indexOf(10, start);
        const line = stdout.toString("latin1", start, end);
        valid[i] = line === "invalid" ? 0 : 1;
        values[i] = line === "invalid" ? NaN : Number(line);
        start = end + 1;
    }
    return { values, valid };
}

// The same bits, NaN for NaN: Float32Arrays compared as their words.
export function sameFloats(a, b) {
    const x = new Uint32Array(a.buffer, a.byteOffset, a.length);
    const y = new Uint32Array(b.buffer, b.byteOffset, b.length);
    if (x.length !== y.length) {
        return `${x.length} values against ${y.length}`;
    }
    for (let i = 0; i < x.length; i++) {
        if (x[i] !== y[i] && !(Number.isNaN(a[i]) && Number.isNaN(b[i]))) {
            return `value ${i}: ${a[i]} against ${b[i]}`;
        }
    }
    return "";
}

// The rows of a table of cases: "KIND | field | field ...".
export function tableRows(file, kind) {
    return fs.readFileSync(file, "utf8").split("\n")
        .filter((line) => line.startsWith(`${kind} |`))
        .map((line) => line.split("|").slice(1).map((field) => field.trim()));
}

export function hexBytes(text) {
    return Uint8Array.from(Buffer.from(text, "hex"));
}

// An empty project with the tarballs installed by npm from the files
// alone: --offline, and a cache of its own that holds nothing.
export function installed(name, tarballs) {
    const dir = scratch(name);
    fs.writeFileSync(path.join(dir, "package.json"), JSON.stringify({ name, private: true, type: "module" }));
    const run = spawnSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--cache", path.join(dir, ".cache"),
                                  ...tarballs], { cwd: dir, encoding: "utf8" });
    if (run.status !== 0) {
        throw new Error(`npm install failed: ${run.stderr}`);
    }
    return dir;
}

export const tarball = required("NELDEC_TARBALL");
export const nodeTarball = required("NELDEC_NODE_TARBALL");

// Headless Chromium, driven by the pinned puppeteer-core.
export async function chromium() {
    const puppeteer = createRequire(path.join(testPackages, "index.js"))("puppeteer-core");
    const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking"];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox"); // Chromium refuses to start as root with its sandbox
    }
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", headless: true, args,
        userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), "neldec-npm-")),
    });
}
