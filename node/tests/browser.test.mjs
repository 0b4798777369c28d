// The package in a browser, as it is, with no bundler: headless Chromium
// imports it from a page and from a module Worker, decodes, encodes and
// explains, and reads a fetched dump as a web ReadableStream, each answer
// held to the same call in Node.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";

import { chromium, neldec, packageDir } from "./common.mjs";

const dump = execFileSync("xxd", [], { input: Buffer.from("7d002d300001c0ffff400001", "hex") });

// The answers, as JSON, of the same calls in either place.
const calls = `
    const n = await import("/neldec/index.js");
    const d = n.decode(new Uint8Array([0x7d, 0, 0x2d, 0x30, 0, 1]));
    const blocks = [];
    for await (const b of n.decodeStream((await fetch("/dump.txt")).body, { input: "hex" })) {
        blocks.push({ offset: b.offset, values: Array.from(b.values, String), valid: Array.from(b.valid) });
    }
    let fault = "";
    try { n.encode("x"); } catch (e) { fault = e.name + " " + e.code + " " + e.message; }
    return JSON.stringify({ values: Array.from(d.values, String), valid: Array.from(d.valid),
        encoded: n.encode("0.045", { rounding: "down" }).hex, explained: n.explain("7D 00 2D"), blocks, fault });
`;

const pages = {
    "/index.html": "<!doctype html><title>neldec</title>",
    "/worker.js": `onmessage = async () => postMessage(await (async () => {${calls}})());`,
    "/dump.txt": dump,
};

let server;
let browser;
let origin;
before(async () => {
    server = http.createServer((request, response) => {
        const url = request.url;
        const file = url.startsWith("/neldec/") ? path.join(packageDir, path.basename(url)) : null;
        const body = file ? (fs.existsSync(file) ? fs.readFileSync(file) : null) : pages[url];
        if (body === undefined || body === null) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "Content-Type": url.endsWith(".js") ? "text/javascript" : "text/html" });
        response.end(body);
    });
    await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await chromium();
});
after(async () => {
    await browser?.close();
    server?.close();
});

async function inNode() {
    const answer = new Function("fetch", `return (async () => {${calls.replace('await import("/neldec/index.js")',
                                                                       "arguments[1]")}})();`);
    return answer(async () => new Response(dump), neldec);
}

test("a page and a module Worker import it and answer as Node does", async () => {
    const expected = JSON.parse(await inNode());
    const page = await browser.newPage();
    await page.goto(`${origin}/index.html`);
    const fromPage = await page.evaluate(`(async () => {${calls}})()`);
    assert.deepEqual(JSON.parse(fromPage), expected);
    const fromWorker = await page.evaluate(() => new Promise((resolve, reject) => {
        const worker = new Worker("/worker.js", { type: "module" });
        worker.onmessage = (e) => resolve(e.data);
        worker.onerror = (e) => reject(new Error(e.message));
        worker.postMessage("go");
    }));
    assert.deepEqual(JSON.parse(fromWorker), expected);
    assert.equal(expected.fault, "TypeError not_a_number 'x': not a decimal number");
    assert.deepEqual(expected.blocks, [{ offset: 0, values: ["0.04500000178813934", "NaN", "-1", "1"],
                                         valid: [1, 0, 1, 1] }]);
});
