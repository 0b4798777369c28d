// How long the page's dump panel takes over a million records, in headless
// Chromium: a figure for bench/README.md, not a test.
//
//   node dump_bench.mjs SITE_DIR [RECORDS]
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const site = resolve(process.argv[2] ?? 'build/web/site');
const count = Number(process.argv[3] ?? 1_000_000);
const { server, origin } = await serve(site);
const work = await mkdtemp(join(tmpdir(), 'neldec-bench-'));
const records = join(work, 'records.bin');
await writeFile(records, randomBytes(3 * count));
const chromium = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: join(work, 'profile') });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(`${origin}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  const runs = [];
  for (let run = 0; run < 5; ++run) {
    await page.$eval('#dump-panel', (p) => { delete p.dataset.decodeMs; });
    const started = Date.now();
    if (run === 0) {
      await (await page.$('#dump-file')).uploadFile(records);
    } else {
      await page.select('#dump-order', run % 2 === 1 ? 'clh' : 'chl');
    }
    await page.waitForFunction(() => document.getElementById('dump-panel').dataset.decodeMs !== undefined,
      { timeout: 120_000 });
    const times = await page.$eval('#dump-panel', (p) => ({ decode: Number(p.dataset.decodeMs), show: Number(p.dataset.showMs),
      records: Number(p.dataset.records) }));
    if (times.records !== count) throw new Error(`decoded ${times.records} records, not ${count}`);
    runs.push({ ...times, wall: Date.now() - started });
  }
  const csv = await page.evaluate(async () => {
    const started = performance.now();
    let href = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
    document.getElementById('dump-csv').click();
    HTMLAnchorElement.prototype.click = click;
    const made = performance.now() - started;
    return { ms: made, bytes: (await (await fetch(href)).blob()).size };
  });
  const box = await (await page.$('#plot')).boundingBox();
  const zoom = [];
  await page.focus('#plot'); // the wheel zooms only a plot in use
  for (let i = 0; i < 10; ++i) {
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const started = await page.evaluate(() => performance.now());
    await page.mouse.wheel({ deltaY: i < 5 ? -200 : 200 });
    zoom.push(await page.evaluate((t) => new Promise((done) => requestAnimationFrame(() => done(performance.now() - t))), started));
  }
  // The same records as an xxd dump, chosen as a text file.
  const dump = join(work, 'records.xxd');
  await writeFile(dump, execFileSync('xxd', [records], { maxBuffer: 1 << 30 }));
  const text = [];
  for (let run = 0; run < 3; ++run) {
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    const started = Date.now();
    await (await page.$('#dump-file')).uploadFile(run % 2 === 0 ? dump : records);
    await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records !== 'waiting', { timeout: 120_000 });
    if (run % 2 === 0) text.push(Date.now() - started);
  }
  const dumpSize = (await readFile(dump)).length;
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`${count} records (${3 * count} bytes), headless Chromium ${(await browser.version())}`);
  console.log(`  file read and decoded, first time: ${runs[0].wall} ms wall (decode ${runs[0].decode} ms)`);
  console.log(`  decode in the module: median ${median(runs.slice(1).map((r) => r.decode))} ms`);
  console.log(`  plot and table drawn: median ${median(runs.slice(1).map((r) => r.show))} ms`);
  console.log(`  a wheel zoom, to the next frame: median ${median(zoom).toFixed(1)} ms`);
  console.log(`  CSV of ${csv.bytes} bytes made in ${csv.ms.toFixed(0)} ms`);
  console.log(`  the ${dumpSize}-byte xxd dump chosen as a text file, read and decoded: median ${median(text)} ms wall`);
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
