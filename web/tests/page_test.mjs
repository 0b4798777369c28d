// Drives the converter page in headless Chromium, as a person would, and
// holds everything it shows to the native library's answers.
//
//   node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR
//
// Serves SITE_DIR itself on 127.0.0.1. The browser is $CHROMIUM, or
// chromium on the PATH.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import puppeteer from 'puppeteer-core';

const [siteArg, fixturePath, shots] = process.argv.slice(2);
if (!siteArg || !fixturePath || !shots) {
  console.error('usage: node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR');
  process.exit(2);
}
const site = resolve(siteArg);
const fixture = JSON.parse(await readFile(fixturePath, 'utf8'));
const answerFor = Object.fromEntries(fixture.bytes.map((a) => [a.bytes, a]));

let passed = 0;
const failures = [];
function check(what, got, want) {
  if (got === want) {
    ++passed;
  } else {
    failures.push(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://page').pathname);
  const file = resolve(site, `.${path === '/' ? '/index.html' : path}`);
  try {
    if (!file.startsWith(site + sep)) {
      throw new Error('outside the site');
    }
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
const origin = `http://127.0.0.1:${server.address().port}`;

const chromium = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic'];
if (process.getuid?.() === 0) {
  args.push('--no-sandbox'); // Chromium refuses to start as root with its sandbox
}
const profile = await mkdtemp(join(tmpdir(), 'neldec-page-'));
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const foreign = [];
  const errors = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('data:')) {
      foreign.push(request.url());
    }
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });

  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const hash = () => page.evaluate(() => location.hash);
  const shown = async () => ({
    bytes: (await hash()).slice(1),
    fields: await page.$$eval('#fields tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent))),
    mantissa: await text('#mantissa'),
    product: await text('#product'),
    exact: await text('#exact'),
    error: await text('#error'),
    shortest: await text('#shortest'),
    neldec: await text('#neldec'),
    below: await text('#below-text'),
    above: await text('#above-text'),
    inputs: await page.$$eval('input.byte', (inputs) => inputs.map((i) => i.value).join('')),
  });
  const neighbour = (n) => (n ? `${n.text} (${n.bytes.match(/../g).join(' ')})` : 'none');
  async function expectAnswer(bytes, how) {
    const want = answerFor[bytes];
    const got = await shown();
    check(`${how}: bytes`, got.bytes, bytes);
    check(`${how}: byte fields`, got.inputs, bytes);
    check(`${how}: fields`, JSON.stringify(got.fields), JSON.stringify(want.fields.map((f) => [f.name, f.bits, f.meaning])));
    check(`${how}: neldec prints`, got.neldec, want.neldec);
    for (const id of ['mantissa', 'product', 'exact', 'error', 'shortest']) {
      check(`${how}: ${id}`, got[id], want.valid ? want[id] : '—');
    }
    check(`${how}: below`, got.below, neighbour(want.below));
    check(`${how}: above`, got.above, neighbour(want.above));
  }
  // Selects what a field holds and types over it, as a person would.
  async function typeOver(selector, typed) {
    await page.focus(selector);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(typed);
  }
  async function open(fragment) {
    await page.goto(`${origin}/index.html${fragment}`);
    await page.waitForSelector('body[data-ready="true"]');
  }

  // A deep link shows its value.
  await open('#7D002D');
  check('deep link: neldec prints', await text('#neldec'), 'The answer is 0.05');
  check('deep link: every digit', await text('#exact'), '0.04500000178813934326171875');
  await expectAnswer('7D002D', 'deep link');

  // Bytes typed into the three fields, for every case of the table.
  for (const answer of fixture.bytes) {
    const typed = answer.bytes.match(/../g);
    for (const [i, id] of ['#byte2', '#byte1', '#byte0'].entries()) {
      await typeOver(id, typed[i]);
    }
    await expectAnswer(answer.bytes, `typed ${answer.bytes}`);
  }
  // A field that is not hex is refused, with a message, and changes nothing.
  await typeOver('#byte1', 'G');
  check('bad byte: refused', await page.$eval('#byte1', (e) => e.getAttribute('aria-invalid')), 'true');
  check('bad byte: message', (await text('#bytes-problem')).length > 0, true);
  check('bad byte: nothing changed', await hash(), `#${fixture.bytes[fixture.bytes.length - 1].bytes}`);

  // Bits toggled by mouse and by keyboard.
  await open('#7D002D');
  await page.click('button[data-bit="23"]');
  await expectAnswer('FD002D', 'bit 23 clicked');
  await page.focus('button[data-bit="23"]');
  await page.keyboard.press('Space');
  await page.focus('button[data-bit="22"]');
  await page.keyboard.press('Enter');
  await expectAnswer('3D002D', 'bits 23 and 22 toggled from the keyboard');

  // Stepping to the neighbours.
  await open('#7D002D');
  await page.click('#above');
  check('next above', await hash(), `#${answerFor['7D002D'].above.bytes}`);
  await page.click('#below');
  check('back below', await hash(), '#7D002D');

  // Numbers in every rounding mode, and texts that are no number or out of range.
  for (const { text: number, rounding, answer } of fixture.numbers) {
    const before = await hash();
    await typeOver('#number', number);
    await page.select('#rounding', String(rounding));
    await page.focus('#number');
    await page.keyboard.press('Enter');
    const how = `number "${number}" rounding ${rounding}`;
    if (answer.status === 'ok') {
      check(`${how}: value`, await text('#chosen'), `${answer.exact} (shortest ${answer.shortest})`);
      check(`${how}: canonical`, await text('#canonical'), answer.bytes.match(/../g).join(' '));
      check(`${how}: all`, JSON.stringify(await page.$$eval('#encodings button', (b) => b.map((e) => e.textContent))),
        JSON.stringify(answer.encodings.map((e) => e.match(/../g).join(' '))));
      check(`${how}: selected`, await hash(), `#${answer.bytes}`);
      check(`${how}: no message`, await text('#number-problem'), '');
    } else {
      check(`${how}: message`, await text('#number-problem'), `"${number}": ${answer.message}`);
      check(`${how}: nothing changed`, await hash(), before);
    }
  }

  // A new fragment in the same page.
  await page.evaluate(() => { location.hash = '#C0FFFF'; });
  await page.waitForFunction(() => document.getElementById('neldec').textContent === 'The answer is -1.00');
  await expectAnswer('C0FFFF', 'fragment changed');

  await mkdir(shots, { recursive: true });
  await open('#7D002D');
  await typeOver('#number', '0.045');
  await page.keyboard.press('Enter');
  await page.screenshot({ path: join(shots, 'page.png'), fullPage: true });
  await page.setViewport({ width: 360, height: 800 });
  check('phone width: nothing wider than the screen',
    await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
  await page.screenshot({ path: join(shots, 'phone.png'), fullPage: true });

  // Every control has a name a screen reader can say.
  const unnamed = await page.$$eval('button, input, select', (controls) => controls.filter((c) =>
    !(c.getAttribute('aria-label') || c.labels?.length || c.textContent.trim())).length);
  check('every control named', unnamed, 0);
  check('no request beyond the page\'s own files', JSON.stringify(foreign), '[]');
  check('no script errors', JSON.stringify(errors), '[]');
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}

for (const failure of failures) {
  console.error(failure);
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
