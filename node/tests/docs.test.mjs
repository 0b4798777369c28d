// docs/node.md's examples, as a reader would try them: each ```js block is
// a module run by node in a project where the package's tarball is
// installed, and when the prose before the next block ends in "prints:",
// that ```text block is what it must print. The ```json block is the
// example flow the nodes' package holds, as the editor imports it.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import { installed, nodesDir, sourceDir, tarball } from "./common.mjs";

// [language, text, prose before it] of each fenced block.
function blocks(page) {
    const found = [];
    let prose = [];
    let open = null;
    for (const line of fs.readFileSync(page, "utf8").split("\n")) {
        const fence = /^```(\S*)\s*$/.exec(line);
        if (open === null) {
            if (fence) {
                open = { language: fence[1], lines: [], prose: prose.join("\n").trim() };
            } else {
                prose.push(line);
            }
        } else if (line.trimEnd() === "```") {
            found.push([open.language, open.lines.map((l) => `${l}\n`).join(""), open.prose]);
            open = null;
            prose = [];
        } else {
            open.lines.push(line);
        }
    }
    return found;
}

const page = blocks(path.join(sourceDir, "docs", "node.md"));

test("each JavaScript example runs and prints what the page shows", () => {
    const project = installed("docs", [tarball]);
    let ran = 0;
    page.forEach(([language, text], i) => {
        if (language !== "js") {
            return;
        }
        const file = path.join(project, `example${i}.mjs`);
        fs.writeFileSync(file, text);
        const run = spawnSync(process.execPath, [file], { cwd: project, encoding: "utf8",
                                                          env: { ...process.env, NODE_PATH: "" } });
        assert.equal(run.status, 0, `${text}\n${run.stderr}`);
        const next = page[i + 1];
        if (next && next[0] === "text" && next[2].endsWith("prints:")) {
            assert.equal(run.stdout, next[1], text);
        }
        ran++;
    });
    assert.ok(ran >= 3);
});

test("the flow to import is the example flow the nodes hold", () => {
    const flows = page.filter(([language]) => language === "json").map(([, text]) => JSON.parse(text));
    const example = JSON.parse(fs.readFileSync(path.join(nodesDir, "examples", "decode-registers.json"), "utf8"));
    assert.deepEqual(flows, [example]);
});
