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
  // The block decoder alone, in the page's module.
  const decode = await page.evaluate(async (n) => {
    const { neldec, withTexts } = await import('./neldec.js');
    const bytes = new Uint8Array(3 * n);
    for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * 2654435761) >>> 24;
    const times = [];
    for (let run = 0; run < 7; ++run) {
      const room = withTexts(['bench'], (f, fs) => neldec._neldec_dump_room(bytes.length, f, fs));
      neldec.HEAPU8.set(bytes, room);
      const started = performance.now();
      withTexts(['chl'], (o, os) => neldec._neldec_dump_decode(o, os, 0, 3));
      times.push(performance.now() - started);
    }
    return times;
  }, Math.min(count, 1 << 22));
  const runs = [];
  for (let run = 0; run < 5; ++run) {
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    const started = Date.now();
    if (run === 0) {
      await (await page.$('#dump-file')).uploadFile(records);
    } else {
      await page.select('#dump-order', run % 2 === 1 ? 'clh' : 'chl');
    }
    await page.waitForFunction(() => !['waiting', 'reading'].includes(document.getElementById('dump-panel').dataset.records),
      { timeout: 120_000 });
    const times = await page.$eval('#dump-panel', (p) => ({ read: Number(p.dataset.readMs), records: Number(p.dataset.records) }));
    if (times.records !== count) throw new Error(`decoded ${times.records} records, not ${count}`);
    runs.push({ ...times, wall: Date.now() - started });
  }
  const csv = await page.evaluate(async () => {
    const started = performance.now();
    let href = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
    document.getElementById('dump-csv').click();
    await new Promise((done) => { const wait = () => (href ? done() : setTimeout(wait, 5)); wait(); });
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
    await page.waitForFunction(() => !['waiting', 'reading'].includes(document.getElementById('dump-panel').dataset.records),
      { timeout: 120_000 });
    if (run % 2 === 0) text.push(Date.now() - started);
  }
  const dumpSize = (await readFile(dump)).length;
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`${count} records (${3 * count} bytes), headless Chromium ${(await browser.version())}`);
  console.log(`  the block decoder, ${Math.min(count, 1 << 22)} records: median ${median(decode).toFixed(1)} ms`);
  console.log(`  file read in the worker, decoded and shown, first time: ${runs[0].wall} ms wall`);
  console.log(`  read again in another layout: median ${median(runs.slice(1).map((r) => r.read))} ms`);
  console.log(`  a wheel zoom, to the next frame: median ${median(zoom).toFixed(1)} ms`);
  console.log(`  CSV of ${csv.bytes} bytes made in the worker in ${csv.ms.toFixed(0)} ms`);
  console.log(`  the ${dumpSize}-byte xxd dump chosen as a text file, read and decoded: median ${median(text)} ms wall`);
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
