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
const answerFor = Object.fromEntries(fixture.bytes.map((a) => [a.explanation.encoding, a]));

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
  async function expectAnswer(bytes, how, all = undefined) {
    const { explanation: want, view } = answerFor[bytes];
    const got = await page.evaluate(() => {
      const t = (id) => document.getElementById(id).textContent;
      return {
        bytes: location.hash.slice(1),
        boxes: [...document.querySelectorAll('input.byte')].map((i) => i.value).join(''),
        all: document.getElementById('bytes-text').value,
        fields: [...document.querySelectorAll('#fields tbody tr')].map((r) =>
          [...[...r.cells].map((c) => c.textContent), !r.classList.contains('not-looked-at')]),
        bits: [...document.querySelectorAll('#bits button')].map((b) => [Number(b.querySelector('small').textContent),
          b.querySelector('span').textContent === '1', b.className]),
        mantissa: t('mantissa'), product: t('product'), exact: t('exact'), error: t('error'), shortest: t('shortest'),
        neldec: t('neldec'), below: t('below-text'), above: t('above-text'),
      };
    });
    check(`${how}: bytes`, got.bytes, bytes);
    check(`${how}: byte boxes`, got.boxes, bytes);
    check(`${how}: all bytes`, got.all, all ?? view.spaced);
    check(`${how}: fields`, JSON.stringify(got.fields), JSON.stringify(view.fields));
    check(`${how}: bits`, JSON.stringify(got.bits), JSON.stringify(view.bits.map((b) => [b.bit, b.on, b.field])));
    check(`${how}: neldec prints`, got.neldec, want.neldec_line);
    for (const id of ['mantissa', 'product', 'exact', 'error', 'shortest', 'below', 'above']) {
      check(`${how}: ${id}`, got[id], view[id]);
    }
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
  // Pastes a text into a field as the clipboard would.
  async function paste(selector, pasted) {
    await page.$eval(selector, (input, value) => {
      input.focus();
      input.select();
      const data = new DataTransfer();
      data.setData('text/plain', value);
      if (input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))) {
        document.execCommand('insertText', false, value);
      }
    }, pasted);
  }
  async function open(fragment) {
    await page.goto(`${origin}/index.html${fragment}`);
    await page.waitForSelector('body[data-ready="true"]');
  }

  // Deep links: a good one shows its value; a bad one says so and shows the default.
  for (const [fragment, bytes, message] of [['#7D002D', '7D002D', false], ['#7d%2000%202d', '7D002D', false],
    ['#C0FFFF', 'C0FFFF', false], ['#30', '7D002D', true], ['#7D002', '7D002D', true], ['#%E0%A4%A', '7D002D', true],
    ['', '7D002D', false]]) {
    await open(fragment);
    await expectAnswer(bytes, `deep link "${fragment}"`);
    check(`deep link "${fragment}": message`, (await text('#link-problem')).length > 0, message);
  }
  check('deep link: every digit', await text('#exact'), '0.04500000178813934326171875');

  // Bytes typed into the three boxes, for every case of the table.
  for (const { explanation: { encoding } } of fixture.bytes) {
    const typed = encoding.match(/../g);
    for (const [i, id] of ['#byte2', '#byte1', '#byte0'].entries()) {
      await typeOver(id, typed[i]);
    }
    await expectAnswer(encoding, `typed ${encoding}`);
  }
  // A box that is not hex is refused, with a message, and changes nothing.
  const last = `#${fixture.bytes[fixture.bytes.length - 1].explanation.encoding}`;
  for (const bad of ['G', 'x1', '-1']) {
    await typeOver('#byte1', bad);
    check(`bad byte "${bad}": refused`, await page.$eval('#byte1', (e) => e.getAttribute('aria-invalid')), 'true');
    check(`bad byte "${bad}": message`, (await text('#bytes-problem')).length > 0, true);
    check(`bad byte "${bad}": nothing changed`, await hash(), last);
  }

  // All three bytes in every form, typed into the one field or pasted into any box.
  const forms = ['C0FFFF', '40 ff ff', '0x7D 0x00 0x2E', '0x7D002C', 'FD,00,2D', '3D: 00: 2D', '  5F 00 01 '];
  for (const [i, form] of forms.entries()) {
    const bytes = form.replace(/0x|[^0-9A-Fa-f]/g, '').toUpperCase();
    await typeOver('#bytes-text', form);
    await expectAnswer(bytes, `typed "${form}" into all bytes`, form);
    await open(`#${forms[(i + 1) % forms.length].replace(/0x|[^0-9A-Fa-f]/g, '')}`);
    await paste(['#byte2', '#byte1', '#byte0', '#bytes-text'][i % 4], form);
    await expectAnswer(bytes, `pasted "${form}" into ${['Byte2', 'Byte1', 'Byte0', 'all bytes'][i % 4]}`,
      i % 4 === 3 ? form : undefined);
  }
  const before = await hash();
  await typeOver('#bytes-text', '7D 00');
  check('two bytes: refused', await page.$eval('#bytes-text', (e) => e.getAttribute('aria-invalid')), 'true');
  check('two bytes: nothing changed', await hash(), before);

  // Bits toggled by mouse and by keyboard, numbered 23 to 0.
  await open('#7D002D');
  check('bit numbers', await page.$$eval('#bits small', (s) => s.map((e) => e.textContent).join(' ')),
    Array.from({ length: 24 }, (_, i) => 23 - i).join(' '));
  await page.click('button[data-bit="23"]');
  await expectAnswer('FD002D', 'bit 23 clicked');
  await page.focus('button[data-bit="23"]');
  await page.keyboard.press('Space');
  await page.focus('button[data-bit="22"]');
  await page.keyboard.press('Enter');
  await expectAnswer('3D002D', 'bits 23 and 22 toggled from the keyboard');

  // Stepping to the neighbours, by arrow keys in any byte field and by the buttons.
  const neighbours = answerFor['7D002D'].explanation;
  for (const field of ['#bytes-text', '#byte0']) {
    await open('#7D002D');
    await page.focus(field);
    await page.keyboard.press('ArrowUp');
    check(`${field} arrow up`, await hash(), `#${neighbours.above.encoding}`);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    check(`${field} arrow down twice`, await hash(), `#${neighbours.below.encoding}`);
  }
  await page.click('#above');
  check('button above', await hash(), '#7D002D');
  await page.click('#below');
  check('button below', await hash(), `#${neighbours.below.encoding}`);

  // Numbers answered as they are typed, never submitted, in every rounding mode.
  const settled = () => page.waitForFunction(() => document.getElementById('number-form').dataset.state !== 'typing');
  async function expectNumber(number, rounding, result, how) {
    await settled();
    check(`${how}: meaning`, await text('#rounding-meaning'),
      fixture.names.roundings.find((r) => r.name === rounding).meaning);
    const answerShown = !(await page.$eval('#number-answer', (e) => e.hidden));
    check(`${how}: answer shown`, answerShown, result.status === 'ok');
    if (result.status === 'ok') {
      check(`${how}: value`, await text('#chosen'), `${result.exact} (shortest ${result.shortest})`);
      check(`${how}: difference`, await text('#difference'), result.difference);
      check(`${how}: canonical`, await text('#canonical'), result.bytes);
      check(`${how}: all`, JSON.stringify(await page.$$eval('#encodings button', (b) => b.map((e) => e.textContent))),
        JSON.stringify(result.encodings));
      check(`${how}: selected`, await hash(), `#${result.bytes.replaceAll(' ', '')}`);
      check(`${how}: no message`, await text('#number-problem'), '');
    } else {
      check(`${how}: message`, await text('#number-problem'), result.message);
      const calm = result.status === 'incomplete' || result.status === 'empty';
      check(`${how}: marked`, await page.$eval('#number', (e) => e.hasAttribute('aria-invalid')), !calm);
    }
  }
  await open('#7D002D');
  for (const { text: number, rounding, answer: result } of fixture.numbers) {
    await page.select('#rounding', rounding);
    await typeOver('#number', number);
    await expectNumber(number, rounding, result, `typed "${number}" under ${rounding}`);
  }
  // A change of rounding answers for the text shown, without a key pressed.
  await typeOver('#number', '0.045');
  for (const { text: number, rounding, answer: result } of fixture.numbers.filter((n) => n.text === '0.045').reverse()) {
    await page.select('#rounding', rounding);
    await expectNumber(number, rounding, result, `"${number}" then rounding changed to ${rounding}`);
  }
  check('rounding names from the library', JSON.stringify(await page.$$eval('#rounding option', (o) => o.map((e) => e.value))),
    JSON.stringify(fixture.names.roundings.map((r) => r.name)));

  // A 2M-character number goes through the heap; the answers after it are right.
  await page.select('#rounding', 'nearest');
  await page.focus('#number');
  await page.$eval('#number', (input) => {
    input.select();
    document.execCommand('insertText', false, `0.045${'0'.repeat(2_000_000)}1`);
  });
  await settled();
  check('2M characters: chosen', await text('#canonical'), '7D 00 2D');
  check('2M characters: no message', await text('#number-problem'), '');
  for (const { text: number, rounding, answer: result } of fixture.numbers.slice(0, 8)) {
    await page.select('#rounding', rounding);
    await typeOver('#number', number);
    await expectNumber(number, rounding, result, `after 2M characters, "${number}" under ${rounding}`);
  }

  // A new fragment in the same page.
  await page.evaluate(() => { location.hash = '#C0FFFF'; });
  await page.waitForFunction(() => document.getElementById('neldec').textContent === 'The answer is -1.00');
  await expectAnswer('C0FFFF', 'fragment changed');

  await mkdir(shots, { recursive: true });
  await open('#7D002D');
  await typeOver('#number', '0.045');
  await settled();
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
