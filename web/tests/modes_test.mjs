// The dump panel's reading modes, in headless Chromium: packed records, a
// hex dump, and text records one a line, each file read in the mode
// nelfp's rules give it or in the one chosen, held to nelfp decode --csv
// in that mode for the same file: its records, offsets and lines, and
// where it stops, truncated files included.
//
//   node modes_test.mjs SITE_DIR NELFP
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { checks, csvShown, launchChromium } from './harness.mjs';
import { serve } from './serve.mjs';

const [siteArg, nelfpArg] = process.argv.slice(2);
if (!siteArg || !nelfpArg) {
  console.error('usage: node modes_test.mjs SITE_DIR NELFP');
  process.exit(2);
}
const nelfpProgram = resolve(nelfpArg);
const tally = checks();
const { check } = tally;

const work = await mkdtemp(join(tmpdir(), 'neldec-modes-'));
// nelfp decode --csv in a mode, run where the files are so that it names
// them as the page does: its CSV, and its message without the file's name.
function nelfp(args) {
  const run = spawnSync(nelfpProgram, ['decode', '--invalid=mark', '--csv', ...args], { cwd: work, encoding: 'utf8', maxBuffer: 1 << 28 });
  // Its warnings apart: the page says them beside the table, not as its problem.
  const lines = run.stderr.split('\n').filter(Boolean);
  const warned = (line) => /^nelfp: [^:]*: warning: /.test(line);
  return { csv: run.stdout, message: lines.filter((l) => !warned(l)).join('\n').trim().replace(/^nelfp: [^:]*:/, ''),
    warnings: lines.filter(warned).map((l) => l.replace(/^nelfp: [^:]*: warning: /, '')) };
}
// Records of a ramp, every tenth invalid.
const record = (k) => [k % 10 === 9 ? 0x30 : 0x7D, (k >> 8) & 0xFF, k & 0xFF];
const hex2 = (b) => b.toString(16).toUpperCase().padStart(2, '0');
const packed = Buffer.from(Array.from({ length: 1000 }, (_, k) => record(k)).flat());
const files = {
  // Text records as loggers and people write them: one-digit bytes,
  // comments, blank lines, CR LF, the last line with no LF.
  'records.txt': `${['# bench logger', ...Array.from({ length: 300 }, (_, k) => {
    const [c, h, l] = record(k);
    return k % 50 === 7 ? `\n  ${c.toString(16)} ${h.toString(16)} ${l.toString(16)}  # note` : `${hex2(c)} ${hex2(h)} ${hex2(l)}`;
  })].join('\r\n')}`,
  // "7D 00 2D" lines, 400000 of them, more than a block: text records.
  'plain.txt': Array.from({ length: 400_000 }, (_, k) => record(k).map(hex2).join(' ')).join('\n') + '\n',
  // A text record file with a line that is none.
  'bad.txt': '7D 00 2D\n40 FF FF\nzz\n30 00 01\n',
  // A line longer than a text record's longest, after one record.
  'long.txt': `7D 00 2D\n${'7'.repeat(5000)}\n`,
  'ramp.bin': packed,
  'cut.bin': packed.subarray(0, 3 * 999 + 2),
  'ramp.xxd': execFileSync('xxd', ['-'], { input: packed }),
  'cut.xxd': execFileSync('xxd', ['-'], { input: packed.subarray(0, 3 * 999 + 1) }),
  'ramp.od': execFileSync('od', ['-Ax', '-tx1', '-v'], { input: packed }),
  // Packed records whose first bytes are a PNG image's signature.
  'picture.png': Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), packed.subarray(0, 301)]),
};
for (const [name, content] of Object.entries(files)) await writeFile(join(work, name), content);

// file, the page's choice, how the page reads it, nelfp's mode.
const cases = [
  ['records.txt', 'auto', 'records', []],
  ['plain.txt', 'auto', 'records', []],
  ['bad.txt', 'auto', 'records', []],
  ['long.txt', 'auto', 'records', []],
  ['ramp.bin', 'auto', 'packed', ['--binary']],
  ['picture.png', 'auto', 'packed', ['--binary']],
  ['cut.bin', 'auto', 'packed', ['--binary']],
  ['ramp.xxd', 'auto', 'text', ['--hex']],
  ['cut.xxd', 'auto', 'text', ['--hex']],
  ['ramp.od', 'auto', 'text', ['--hex']],
  ['plain.txt', 'text', 'text', ['--hex']],
  ['bad.txt', 'text', 'text', ['--hex']],
  ['ramp.xxd', 'records', 'records', []],
  ['records.txt', 'packed', 'packed', ['--binary']],
];

const { server, origin } = await serve(resolve(siteArg));
const profile = await mkdtemp(join(tmpdir(), 'neldec-modes-profile-'));
const browser = await launchChromium(profile);
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(`${origin}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  for (const [file, choice, read, mode] of cases) {
    const how = `${file}, ${choice === 'auto' ? 'as its bytes show' : `chosen as ${choice}`}`;
    await page.select('#dump-file-form', choice);
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    await (await page.$('#dump-file')).uploadFile(join(work, file));
    await page.waitForFunction(() => !['waiting', 'reading'].includes(document.getElementById('dump-panel').dataset.records),
      { timeout: 20_000 });
    check(`${how}: read as`, await page.$eval('#dump-panel', (p) => p.dataset.read), read);
    const want = nelfp([...mode, file]);
    const problem = await page.$eval('#dump-problem', (e) => e.textContent);
    const source = await page.$eval('#dump-source', (e) => e.textContent);
    check(`${how}: warns as nelfp warns`, source.includes('Warning:') ? source.replace(/^.*Warning: (.*)\.$/, '$1') : '',
      want.warnings.join(' '));
    // The page words a line's problem as line N: "token": why.
    // and an end inside a record as nelfp does, without the line.
    const said = /^\d+: ('|line longer)/.test(want.message.trim())
      ? want.message.trim().replace(/^(\d+): '(.*)': /, 'line $1: "$2": ').replace(/^(\d+): line longer/, 'line $1: line longer')
      : want.message.trim().replace(/^\d+: /, '');
    check(`${how}: stops where nelfp stops, as it says`, problem, said.replace(/ \(this looks like (packed bytes: try --binary|a hex dump: try --hex)\)/, ''));
    const records = want.csv.split('\n').length - 2;
    check(`${how}: records`, await page.$eval('#dump-panel', (p) => Number(p.dataset.records)), records);
    if (records > 0) check(`${how}: CSV as nelfp decode --csv writes it`, await csvShown(page), want.csv);
  }
  // Going to an offset inside a text record's line finds that record.
  await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
  await page.select('#dump-file-form', 'auto'); // records.txt again, the last file chosen
  await page.waitForFunction(() => !['waiting', 'reading'].includes(document.getElementById('dump-panel').dataset.records));
  const hundredth = Number(nelfp(['records.txt']).csv.split('\n')[101].split(',')[2]);
  await page.click('#goto', { count: 3 });
  await page.keyboard.type(String(hundredth + 4));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.picked === '100', { timeout: 5000 }).catch(() => {});
  check('text records: go to an offset in a record\'s line', await page.$eval('#dump-panel', (p) => p.dataset.picked), '100');
  check('text records: its offset and line said', (await page.$eval('#picked-text', (e) => e.textContent))
    .startsWith(`The record at offset ${hundredth} `), true);

  // Pasted text is a hex dump, as its box says, whatever its lines.
  for (const [name, mode] of [['plain.txt', ['--hex']], ['ramp.xxd', ['--hex']]]) {
    const text = name === 'plain.txt' ? files[name].split('\n').slice(0, 1000).join('\n') : files[name].toString();
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    await page.$eval('#dump-text', (area, t) => { area.value = t; area.dispatchEvent(new Event('input')); }, text);
    await page.waitForFunction(() => !['waiting', 'reading'].includes(document.getElementById('dump-panel').dataset.records),
      { timeout: 20_000 });
    const run = spawnSync(nelfpProgram, ['decode', '--invalid=mark', '--csv', ...mode, '-'], { input: text, encoding: 'utf8' });
    check(`${name} pasted: CSV as nelfp decode --csv writes it`, await csvShown(page), run.stdout);
  }
  check('no script errors', JSON.stringify(errors), '[]');
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
  await rm(work, { recursive: true, force: true });
}
tally.finish();
