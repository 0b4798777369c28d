// The dump panel with big files, in headless Chromium: a packed file and an
// xxd dump read with no long task on the page's thread, Cancel, the CSV
// of a million records against nelfp's, the last record in sight, and
// zoom and pan at ten million records. The files are made in a temporary
// folder; NELDEC_BIG_PACKED_MB and NELDEC_BIG_XXD_MB set their sizes
// (1024 and 300 for the full run; 256 and 100 unless set).
//
//   node big_test.mjs SITE_DIR NELFP
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, createWriteStream } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { once } from 'node:events';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [siteArg, nelfpArg] = process.argv.slice(2);
const nelfpProgram = nelfpArg && resolve(nelfpArg);
if (!siteArg || !nelfpArg) {
  console.error('usage: node big_test.mjs SITE_DIR NELFP');
  process.exit(2);
}
const packedMB = Number(process.env.NELDEC_BIG_PACKED_MB ?? 256);
const xxdMB = Number(process.env.NELDEC_BIG_XXD_MB ?? 100);

let passed = 0;
const failures = [];
const report = [];
function check(what, got, want) {
  if (got === want) ++passed;
  else failures.push(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

// Records of a slow wave, some invalid: one MiB of them, repeated.
function pattern() {
  const block = Buffer.alloc(3 * 349_525 + 1);
  for (let k = 0; 3 * k + 2 < block.length; ++k) {
    const wave = Math.round(32767 * Math.sin(k / 5000));
    const at = 3 * k;
    block[at] = k % 997 === 0 ? 0x80 : 0x40 + (k % 5); // 0x80 and up: invalid
    block[at + 1] = (wave >> 8) & 0x7f;
    block[at + 2] = wave & 0xff;
  }
  return block;
}
async function writeRepeated(path, bytes) {
  const out = createWriteStream(path);
  const block = pattern();
  for (let done = 0; done < bytes;) {
    const n = Math.min(block.length, bytes - done);
    if (!out.write(block.subarray(0, n))) await once(out, 'drain');
    done += n;
  }
  out.end();
  await once(out, 'finish');
}
async function sha256(stream) {
  const hash = createHash('sha256');
  for await (const part of stream) hash.update(part);
  return hash.digest('hex');
}

const work = await mkdtemp(join(tmpdir(), 'neldec-big-'));
const { server, origin } = await serve(resolve(siteArg));
const chromium = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: join(work, 'profile') });
try {
  const packed = join(work, 'day.bin');
  await writeRepeated(packed, packedMB << 20);
  const xxd = join(work, 'day.xxd');
  const xxdSource = join(work, 'xxd-source.bin');
  await writeRepeated(xxdSource, Math.round(((xxdMB << 20) * 16) / 68));
  await once(spawn('sh', ['-c', `xxd "${xxdSource}" > "${xxd}"`], { stdio: 'inherit' }), 'exit');
  const million = join(work, 'million.bin');
  await writeRepeated(million, 3_000_000);
  const tenMillion = join(work, 'ten-million.bin');
  await writeRepeated(tenMillion, 30_000_000);

  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  // Every long task on the page's thread, from the start.
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) window.longTasks.push(task.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${origin}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  const records = () => page.$eval('#dump-panel', (p) => p.dataset.records);
  const load = async (file) => {
    await page.evaluate(() => { window.longTasks = []; });
    const started = Date.now();
    await (await page.$('#dump-file')).uploadFile(file);
    await page.waitForFunction(() => !['reading', 'waiting'].includes(document.getElementById('dump-panel').dataset.records),
      { timeout: 600_000, polling: 100 });
    return { ms: Date.now() - started, longest: Math.max(0, ...await page.evaluate(() => window.longTasks)) };
  };

  // Big files: no long task while they are read.
  for (const [file, what, perRecord] of [[packed, `${packedMB} MiB packed`, 3], [xxd, `${xxdMB} MiB xxd dump`, 0]]) {
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    const { ms, longest } = await load(file);
    const count = Number(await records());
    if (perRecord) check(`${what}: every record`, count, Math.floor((packedMB << 20) / 3));
    check(`${what}: read (${count} records in ${ms} ms), no long task over 50 ms (longest ${longest.toFixed(0)} ms)`,
      longest <= 50, true);
    report.push(`${what}: ${count} records read in ${ms} ms; longest task on the page's thread ${longest.toFixed(0)} ms`);
  }

  // Cancel stops the reading: the records read stay, and no more come.
  await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
  await (await page.$('#dump-file')).uploadFile(packed);
  await page.waitForFunction(() => /records so far/.test(document.getElementById('dump-progress-text').textContent),
    { timeout: 60_000, polling: 20 });
  await page.click('#dump-cancel');
  const cancelled = await page.$eval('#dump-panel', (p) => p.dataset.cancelled);
  await new Promise((done) => setTimeout(done, 1500));
  check('Cancel: the reading stops', await records(), cancelled);
  check('Cancel: fewer records than the file holds', Number(cancelled) < Math.floor((packedMB << 20) / 3), true);
  check('Cancel: it says so', (await page.$eval('#dump-problem', (p) => p.textContent)).startsWith('Cancelled.'), true);

  // The CSV of a million records is nelfp's, byte for byte.
  await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
  await load(million);
  const shown = await page.evaluate(async () => {
    let href = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
    document.getElementById('dump-csv').click();
    await new Promise((done) => { const wait = () => (href ? done() : setTimeout(wait, 20)); wait(); });
    HTMLAnchorElement.prototype.click = click;
    const digest = await crypto.subtle.digest('SHA-256', await (await fetch(href)).arrayBuffer());
    return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  });
  const nelfp = spawn(nelfpProgram, ['decode', '--invalid=mark', '--csv', '--binary', 'million.bin'], { cwd: work });
  check('a million records: the CSV is nelfp decode --csv\'s', shown, await sha256(nelfp.stdout));

  // The last record of a million, in sight by scrolling and by going to its offset.
  const lastInBox = () => page.$eval('#dump-rows', (box) => {
    const row = box.querySelector('tr[data-record="999999"]');
    if (!row) return 'not made';
    const r = row.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    return r.top >= b.top && r.bottom <= b.top + box.clientHeight ? 'whole' : `cut: ${r.top}-${r.bottom} in ${b.top}-${b.top + box.clientHeight}`;
  });
  await page.$eval('#dump-rows', (box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction(() => document.querySelector('#dump-rows tr[data-record="999999"]'), { timeout: 10_000 }).catch(() => {});
  check('the last record, scrolled to: its row whole in the box', await lastInBox(), 'whole');
  await page.$eval('#dump-rows', (box) => { box.scrollTop = 0; });
  await page.$eval('#goto', (input) => { input.value = '2999997'; });
  await page.click('#goto-form button');
  await page.waitForFunction(() => document.querySelector('#dump-rows tr.picked'), { timeout: 10_000 }).catch(() => {});
  check('the last record, gone to: its row whole in the box', await lastInBox(), 'whole');

  // Zoom and pan at ten million records: each step drawn within 50 ms.
  await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
  await load(tenMillion);
  await page.$eval('#plot', (c) => c.scrollIntoView({ block: 'center' }));
  await page.focus('#plot');
  await page.evaluate(() => { window.longTasks = []; });
  const steps = await page.evaluate(async () => {
    const plot = document.getElementById('plot');
    const times = [];
    const keys = [...Array(40).fill('+'), ...Array(10).fill('ArrowRight'), ...Array(10).fill('ArrowLeft'), ...Array(40).fill('-')];
    for (const key of keys) {
      const started = performance.now();
      plot.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      const drawn = performance.now() - started;
      await new Promise((done) => requestAnimationFrame(() => done()));
      times.push([drawn, performance.now() - started]);
    }
    return times;
  });
  const worst = Math.max(...steps.map(([drawn]) => drawn));
  const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
  check(`ten million records: each zoom or pan step drawn within 50 ms (worst ${worst.toFixed(1)} ms)`, worst <= 50, true);
  check(`ten million records: no long task while zooming (longest ${longest.toFixed(0)} ms)`, longest <= 50, true);
  const sorted = steps.map(([drawn]) => drawn).sort((a, b) => a - b);
  const frames = steps.map(([, frame]) => frame).sort((a, b) => a - b);
  report.push(`10M records: ${steps.length} zoom and pan steps drawn in median ${sorted[steps.length >> 1].toFixed(1)} ms, ` +
    `worst ${worst.toFixed(1)} ms; to the next frame median ${frames[steps.length >> 1].toFixed(1)} ms, worst ` +
    `${frames.at(-1).toFixed(1)} ms; longest task ${longest.toFixed(0)} ms`);
  check('no errors', errors.join('\n'), '');
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
for (const line of report) console.log(line);
for (const failure of failures) console.log(failure);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
