// The nodes as a Node-RED user meets them: both tarballs installed into a
// user directory, a real Node-RED (pinned) started on it, the example flow
// taken from the editor's Import menu (its library of examples), deployed,
// its inject nodes fired and its debug nodes' values read in the editor,
// in headless Chromium, and the node's edit form opened on its settings.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { chromium, installed, nodeTarball, tarball, testPackages } from "./common.mjs";

const userDir = installed("node-red-editor", [tarball, nodeTarball]);
const example = JSON.parse(fs.readFileSync(
    path.join(userDir, "node_modules", "node-red-contrib-neldec", "examples", "decode-registers.json"), "utf8"));

let red;
let origin;
let browser;
before(async () => {
    fs.writeFileSync(path.join(userDir, "settings.cjs"), `module.exports = {
        uiPort: 0, uiHost: "127.0.0.1", flowFile: "flows.json", credentialSecret: false,
        logging: { console: { level: "info" } } };`);
    red = spawn(process.execPath, [path.join(testPackages, "node-red", "red.js"), "--settings",
                                   path.join(userDir, "settings.cjs"), "--userDir", userDir],
                { env: { ...process.env, NODE_PATH: "" }, stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    origin = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`Node-RED did not start:\n${log}`)), 60000);
        red.stdout.on("data", (chunk) => {
            log += chunk;
            const running = /Server now running at (http:\/\/127\.0\.0\.1:\d+)\//.exec(log);
            if (running) {
                clearTimeout(timer);
                resolve(running[1]);
            }
        });
        red.on("exit", (code) => reject(new Error(`Node-RED exited with ${code}:\n${log}`)));
    });
    browser = await chromium();
});
after(async () => {
    await browser?.close();
    red?.kill();
});

test("the example flow comes from the Import menu, deploys and shows its values", async () => {
    const modules = await (await fetch(`${origin}/library/examples/flows/`)).json();
    assert.ok(modules.includes("node-red-contrib-neldec"), JSON.stringify(modules));
    const listing = await (await fetch(`${origin}/library/examples/flows/node-red-contrib-neldec`)).json();
    assert.deepEqual(listing, [{ fn: "decode-registers" }]);
    const imported = await (await fetch(`${origin}/library/examples/flows/node-red-contrib-neldec/decode-registers`))
        .json();
    assert.deepEqual(imported, example);
    // Imported into a tab, and deployed.
    const flow = [{ id: "neldec-tab", type: "tab", label: "neldec" }, ...imported.map((n) => ({ ...n, z: "neldec-tab" }))];
    const deployed = await fetch(`${origin}/flows`, {
        method: "POST", body: JSON.stringify(flow),
        headers: { "Content-Type": "application/json", "Node-RED-Deployment-Type": "full" },
    });
    assert.equal(deployed.status, 204, await deployed.text());

    const page = await browser.newPage();
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => window.RED?.nodes?.node?.("b1c0e1a2d3f40002"), { timeout: 60000 });
    const shown = await page.evaluate(async (injects) => {
        const messages = [];
        const done = new Promise((resolve) => RED.comms.subscribe("debug", (topic, m) => {
            messages.push({ name: m.name, payload: JSON.parse(m.msg) });
            if (messages.length === injects.length) {
                resolve();
            }
        }));
        for (const id of injects) {
            await fetch(`inject/${id}`, { method: "POST" });
        }
        await done;
        return messages.sort((a, b) => a.name.localeCompare(b.name));
    }, example.filter((n) => n.type === "inject").map((n) => n.id));
    assert.deepEqual(shown, [{ name: "registers to write", payload: [125, 45] },
                             { name: "values", payload: { setpoint: Math.fround(0.045), actual: 1 } }]);

    // The node's form, on its settings, and its help.
    const form = await page.evaluate(async () => {
        RED.editor.edit(RED.nodes.node("b1c0e1a2d3f40002"));
        await new Promise((resolve) => setTimeout(resolve, 500));
        const value = (id) => $(`#node-input-${id}`).val();
        return { input: value("input"), words: value("words"), skip: value("skip"), stride: value("stride"),
                 output: value("output"), names: value("names"), wordOrders: $("#node-input-words option").length,
                 help: $('script[data-help-name="neldec-decode"]').length };
    });
    assert.deepEqual(form, { input: "registers", words: "big", skip: "1", stride: "4", output: "object",
                             names: "setpoint, actual", wordOrders: 4, help: 1 });
});
