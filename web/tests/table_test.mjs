// The dump panel's table, in headless Chromium: the next and the previous
// invalid record, rows chosen with the keyboard, offsets in hex, and the
// count, least, greatest and mean of the records in view, held to nelfp's
// records for a packed file made here.
//
//   node table_test.mjs SITE_DIR NELFP
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { checks, launchChromium, scan } from './harness.mjs';
import { serve } from './serve.mjs';

const [siteArg, nelfpArg] = process.argv.slice(2);
if (!siteArg || !nelfpArg) {
  console.error('usage: node table_test.mjs SITE_DIR NELFP');
  process.exit(2);
}
const nelfpProgram = resolve(nelfpArg);
const tally = checks();
const { check } = tally;

// nelfp's records of a packed file: offset, bytes, valid, value.
const nelfpRecords = (file) => {
  const run = spawnSync(nelfpProgram, ['decode', '--binary', '--invalid=mark', '--csv', '--format=exact', file],
    { encoding: 'utf8', maxBuffer: 1 << 28 });
  return run.stdout.trim().split('\n').slice(1).map((line) => {
    const [, , offset, control, high, low, valid, value] = line.split(',');
    return { offset: Number(offset), bytes: `${control} ${high} ${low}`, valid: valid === 'true', value: Number(value) };
  });
};
// 200000 records of pseudo-random bytes, the invalid ones made valid but
// for a few, spread so that some share a bucket of the plot and some lie
// far apart.
const count = 200_000;
const keptInvalid = [7, 8, 5000, 131_071, 199_999];
const work = await mkdtemp(join(tmpdir(), 'neldec-table-'));
const file = join(work, 'logger.bin');
const bytes = Buffer.alloc(3 * count);
for (let i = 0, x = 12345; i < bytes.length; ++i) {
  x = (x * 1103515245 + 12345) >>> 0;
  bytes[i] = x >>> 24;
}
await writeFile(file, bytes);
for (const { offset, valid } of nelfpRecords(file)) {
  if (!valid && !keptInvalid.includes(offset / 3)) bytes.set([0x7D, 0x00, 0x2D], offset);
}
await writeFile(file, bytes);
const want = nelfpRecords(file);
const invalid = want.flatMap((r, k) => (r.valid ? [] : [k]));
check('the file\'s invalid records', JSON.stringify(invalid), JSON.stringify(keptInvalid.filter((k) => !want[k].valid)));

// What the records [first, last) hold, in doubles.
function statsOf(first, last) {
  let min = Infinity; let max = -Infinity; let sum = 0; let n = 0;
  for (let k = first; k < last; ++k) {
    if (want[k].valid) {
      min = Math.min(min, want[k].value);
      max = Math.max(max, want[k].value);
      sum += want[k].value;
      ++n;
    }
  }
  return { count: n, min, max, mean: sum / n };
}

const { server, origin } = await serve(resolve(siteArg));
const profile = await mkdtemp(join(tmpdir(), 'neldec-table-profile-'));
const browser = await launchChromium(profile);
const desktop = { width: 1100, height: 900 };
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(desktop);
  await page.goto(`${origin}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  await (await page.$('#dump-file')).uploadFile(file);
  await page.waitForFunction((n) => document.getElementById('dump-panel').dataset.records === String(n), {}, count);

  const view = () => page.$eval('#dump-rows', (e) => [Number(e.dataset.first), Number(e.dataset.last)]);
  const picked = () => page.$eval('#dump-panel', (e) => Number(e.dataset.picked ?? -1));
  // The figures shown for the view, against the records' own.
  async function statsCheck(label) {
    const [first, last] = await view();
    const ref = statsOf(first, last);
    await page.waitForFunction((n) => document.getElementById('dump-view').dataset.count === String(n), { timeout: 5000 },
      ref.count).catch(() => {});
    const got = await page.$eval('#dump-view', (e) => ({ ...e.dataset, text: e.textContent }));
    check(`${label} [${first}, ${last}): count, least, greatest`, `${got.count} ${got.min} ${got.max}`,
      `${ref.count} ${ref.min} ${ref.max}`);
    check(`${label}: mean ${got.mean} against ${ref.mean}`, Math.abs(Number(got.mean) - ref.mean) <= 1e-9 * Math.abs(ref.mean), true);
    check(`${label}: the figures said`, got.text.includes(`${ref.count} valid`) && got.text.includes(`${last - first - ref.count} invalid`)
      === (last - first > ref.count), true);
  }
  await statsCheck('every record in view');
  await page.focus('#plot');
  for (const key of ['+', '+', '+', '+', 'ArrowRight', '+', '+', '+', '+', '+', 'ArrowLeft']) {
    await page.keyboard.press(key);
    await new Promise((done) => setTimeout(done, 30));
  }
  await statsCheck('zoomed in');
  for (let i = 0; i < 12; ++i) await page.keyboard.press('+');
  await new Promise((done) => setTimeout(done, 100));
  await statsCheck('zoomed to a few records');

  // Offsets in hex beside the decimal ones.
  const firstRows = await page.$$eval('#dump-table tbody tr', (rows) => rows.slice(0, 3).map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
  check('offsets in hex', JSON.stringify(firstRows), JSON.stringify(firstRows.map(([d]) => [d, `0x${Number(d).toString(16).toUpperCase()}`])));

  // The next and the previous invalid record, by button and by key.
  await page.click('#zoom-all');
  await page.click('#invalid-next');
  const steps = [];
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.picked !== undefined);
  steps.push(await picked());
  for (let i = 0; i < invalid.length - 1; ++i) {
    const was = await picked();
    await page.click('#invalid-next');
    await page.waitForFunction((k) => document.getElementById('dump-panel').dataset.picked !== String(k), { timeout: 5000 }, was).catch(() => {});
    steps.push(await picked());
  }
  check('next invalid record, from the start to the end', JSON.stringify(steps), JSON.stringify(invalid));
  await page.click('#invalid-next');
  await page.waitForFunction(() => document.getElementById('picked-text').textContent.startsWith('No invalid record after'),
    { timeout: 5000 }).catch(() => {});
  check('after the last invalid record, said', await page.$eval('#picked-text', (e) => e.textContent),
    `No invalid record after the record at offset ${3 * invalid.at(-1)} (0x${(3 * invalid.at(-1)).toString(16).toUpperCase()}).`);
  check('the last invalid record\'s row in sight', await page.$eval('#dump-table tr.picked', (r) => Number(r.dataset.record)), invalid.at(-1));
  await page.focus('#dump-table');
  const back = [];
  for (let i = 0; i < invalid.length - 1; ++i) {
    const was = await picked();
    await page.keyboard.press('p');
    await page.waitForFunction((k) => document.getElementById('dump-panel').dataset.picked !== String(k), { timeout: 5000 }, was).catch(() => {});
    back.push(await picked());
  }
  check('P, the previous invalid record, back to the first', JSON.stringify(back), JSON.stringify(invalid.slice(0, -1).reverse()));
  await page.keyboard.press('n');
  await page.waitForFunction((k) => document.getElementById('dump-panel').dataset.picked === String(k), { timeout: 5000 }, invalid[1]).catch(() => {});
  check('N, the next one', await picked(), invalid[1]);

  // The grid: arrow keys, Page Up and Down, Home and End move the active
  // cell, whose row stays whole in the box; Enter shows it in the converter.
  await page.click('#zoom-all');
  await page.focus('#dump-table');
  const active = () => page.$eval('#dump-table', (table) => {
    const cell = document.getElementById(table.getAttribute('aria-activedescendant'));
    const row = cell?.closest('tr');
    const box = document.getElementById('dump-rows').getBoundingClientRect();
    const head = table.tHead.getBoundingClientRect();
    const r = row?.getBoundingClientRect();
    return { record: row ? Number(row.dataset.record) : -1, column: cell?.cellIndex, whole: !!r && r.top >= head.bottom - 1 && r.bottom <= box.bottom + 1,
      rowindex: row?.getAttribute('aria-rowindex') };
  });
  const fit = await page.$eval('#dump-rows', (box) => Math.floor((box.clientHeight - box.querySelector('thead').offsetHeight) / 24));
  const keyed = [];
  for (const [key, record] of [['Home', 0], ['ArrowDown', 1], ['ArrowDown', 2], ['ArrowUp', 1], ['PageDown', 1 + fit],
    ['PageDown', 1 + 2 * fit], ['PageUp', 1 + fit], ['End', count - 1], ['ArrowUp', count - 2], ['PageUp', count - 2 - fit],
    ['End', count - 1], ['ArrowDown', count - 1], ['Home', 0], ['ArrowUp', 0]]) {
    await page.keyboard.press(key);
    const got = await active();
    keyed.push(`${key} ${got.record} ${got.whole} ${got.rowindex}`);
    check(`grid, ${key}: record ${record}, whole in the box`, `${got.record} ${got.whole} ${got.rowindex}`, `${record} true ${record + 2}`);
  }
  await page.keyboard.press('ArrowRight');
  check('grid, → moves to the next cell', (await active()).column, 1);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  check('grid, ← stops at the first', (await active()).column, 0);
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.picked === '5', { timeout: 5000 }).catch(() => {});
  check('grid, Enter: the record in the converter', `${await picked()} ${await page.$eval('#bytes-text', (e) => e.value)}`,
    `5 ${want[5].bytes}`);
  check('the table is one Tab stop, a grid', await page.$eval('#dump-table', (t) => `${t.getAttribute('role')} ${t.tabIndex}`), 'grid 0');

  // Go to an offset given in hex.
  await page.click('#goto', { count: 3 });
  await page.keyboard.type(`0x${(3 * 150_000 + 1).toString(16)}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.picked === '150000', { timeout: 5000 }).catch(() => {});
  check('go to a hex offset', await picked(), 150_000);

  // The scan, with the table in use, at both sizes and in both schemes.
  for (const [size, name] of [[desktop, 'desktop'], [phone, 'phone']]) {
    for (const scheme of ['light', 'dark']) {
      await page.setViewport(size);
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await page.focus('#dump-table');
      await page.keyboard.press('ArrowDown');
      await scan(page, tally, `${name} ${scheme}, the table in use`);
    }
  }
  check('no script errors', JSON.stringify(errors), '[]');
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
  await rm(work, { recursive: true, force: true });
}
tally.finish();
