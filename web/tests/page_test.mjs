// Drives the converter page in headless Chromium, as a person would, and
// holds everything it shows to the native library's answers.
//
//   node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR DUMP_DIR NELFP
//
// Serves SITE_DIR itself on 127.0.0.1. The browser is $CHROMIUM, or
// chromium on the PATH. DUMP_DIR holds the fixture's dumps, and the dump
// panel's CSV is held to that of the native program NELFP. Besides the
// checks it prints the accessibility scan's findings and the layout shift
// measured while typing.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [siteArg, fixturePath, shots, dumps, nelfpProgram] = process.argv.slice(2);
if (!siteArg || !fixturePath || !shots || !dumps || !nelfpProgram) {
  console.error('usage: node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR DUMP_DIR NELFP');
  process.exit(2);
}
const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
// nelfp decode's output for the same input, run where the dumps are so
// that it names a file as the page does.
function nelfp(args, input = undefined) {
  const run = spawnSync(nelfpProgram, ['decode', '--invalid=mark', '--csv', ...args],
    { cwd: dumps, input, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (run.status !== 0) {
    throw new Error(`nelfp decode ${args.join(' ')}: status ${run.status}: ${run.error ?? run.stderr}`);
  }
  return run.stdout;
}
// The records nelfp decode --csv writes before it stops, for an input it refuses.
function nelfpRows(args, input) {
  const run = spawnSync(nelfpProgram, ['decode', '--invalid=mark', '--csv', ...args],
    { cwd: dumps, input, encoding: 'utf8', maxBuffer: 1 << 28 });
  return run.stdout.split('\n').length - 2;
}
const site = resolve(siteArg);
const fixture = JSON.parse(await readFile(fixturePath, 'utf8'));
const answerFor = Object.fromEntries(fixture.bytes.map((a) => [a.explanation.encoding, a]));
// A text dump of ramp.bin as xxd writes it, and a text file that is no dump.
await writeFile(join(dumps, 'ramp.xxd'), execFileSync('xxd', [join(dumps, 'ramp.bin')]));
await writeFile(join(dumps, 'notes.txt'), 'Readings from the bench logger, 3 channels\n');

let passed = 0;
const failures = [];
function check(what, got, want) {
  if (got === want) {
    ++passed;
  } else {
    failures.push(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}

const { server, origin } = await serve(site);

const chromium = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic'];
if (process.getuid?.() === 0) {
  args.push('--no-sandbox'); // Chromium refuses to start as root with its sandbox
}
const profile = await mkdtemp(join(tmpdir(), 'neldec-page-'));
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
const desktop = { width: 1100, height: 900 };
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const report = [];

try {
  const page = await browser.newPage();
  await page.setViewport(desktop);
  const foreign = [];
  const errors = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('data:') &&
        !request.url().startsWith(`blob:${origin}/`)) {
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
  const boxes = () => page.$$eval('input.byte', (inputs) => inputs.map((i) => i.value).join(''));
  const messageKind = (id) => page.$eval(`#${id}`, (e) => (e.classList.contains('problem') ? 'problem'
    : e.classList.contains('note') ? 'note' : 'hint'));
  const invalid = (selector) => page.$eval(selector, (e) => e.getAttribute('aria-invalid') === 'true');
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
          b.querySelector('.digit').textContent === '1', b.className]),
        forms: [...document.querySelectorAll('.copy-form')].map((b) => b.lastChild.textContent),
        value: t('value'), digits: t('digits'), neldec: t('neldec'),
        mantissa: t('mantissa'), product: t('product'), exact: t('exact'), error: t('error'), shortest: t('shortest'),
        below: t('below-text'), above: t('above-text'),
      };
    });
    check(`${how}: bytes`, got.bytes, bytes);
    check(`${how}: byte boxes`, got.boxes, bytes);
    check(`${how}: all bytes`, got.all, all ?? view.spaced);
    check(`${how}: fields`, JSON.stringify(got.fields), JSON.stringify(view.fields));
    check(`${how}: bits`, JSON.stringify(got.bits), JSON.stringify(view.bits.map((b) => [b.bit, b.on, b.field])));
    check(`${how}: the value first`, got.value, want.valid ? want.shortest : 'no value');
    check(`${how}: every digit`, got.digits, want.valid ? want.exact : view.exact);
    check(`${how}: neldec prints`, got.neldec, want.neldec_line);
    check(`${how}: forms to copy`, JSON.stringify(got.forms), JSON.stringify(view.forms));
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
  // A fresh page each time, not a jump within the one shown.
  async function open(fragment) {
    await page.goto('about:blank');
    await page.goto(`${origin}/index.html${fragment}`);
    await page.waitForSelector('body[data-ready="true"]');
  }

  // Deep links: a good one shows its value; a bad one says so and shows the
  // default, until the next thing done.
  for (const [fragment, bytes, message] of [['#7D002D', '7D002D', false], ['#7d%2000%202d', '7D002D', false],
    ['#C0FFFF', 'C0FFFF', false], ['#%237D002D', '7D002D', false], ['#30', '7D002D', true], ['#7D002', '7D002D', true],
    ['#%E0%A4%A', '7D002D', true], ['', '7D002D', false]]) {
    await open(fragment);
    await expectAnswer(bytes, `deep link "${fragment}"`);
    check(`deep link "${fragment}": message`, await page.$eval('#link-problem', (e) => !e.hidden && e.textContent !== ''), message);
  }
  check('deep link: every digit', await text('#exact'), '0.04500000178813934326171875');
  await page.click('button[data-bit="0"]');
  check('bad link: the message goes at the next thing done', await page.$eval('#link-problem', (e) => e.hidden), true);

  // Bytes typed into the three boxes, for every case of the table.
  for (const { explanation: { encoding } } of fixture.bytes) {
    const typed = encoding.match(/../g);
    for (const [i, id] of ['#byte2', '#byte1', '#byte0'].entries()) {
      await typeOver(id, typed[i]);
    }
    await expectAnswer(encoding, `typed ${encoding}`);
  }

  // The boxes are hex fields: a click selects what a box holds, so typing
  // replaces it; half a byte is no byte yet; two digits move on.
  await open('#7D002D');
  await page.click('#byte1');
  await page.keyboard.type('AB');
  check('click and type AB: the box holds AB', await page.$eval('#byte1', (e) => e.value), 'AB');
  check('click and type AB: the bytes', await hash(), '#7DAB2D');
  check('two digits move on to the next box', await page.evaluate(() => document.activeElement.id), 'byte0');
  await page.keyboard.press('Home');
  await page.keyboard.type('3');
  check('a digit types over the one after the caret', await hash(), '#7DAB3D');
  await open('#7D002D');
  await page.focus('#byte2');
  await page.keyboard.type('4');
  check('half a byte: the answer stays', await text('#neldec'), 'The answer is 0.05');
  check('half a byte: a quiet hint', await messageKind('bytes-problem'), 'hint');
  check('half a byte: not marked wrong', await invalid('#byte2'), false);
  await page.keyboard.type('0');
  check('a whole byte: taken', await hash(), '#40002D');
  await page.focus('#byte0');
  await page.keyboard.type('5');
  await page.keyboard.press('Tab');
  check('one digit, then Tab: taken as a byte', await hash(), '#400005');
  await page.focus('#byte0');
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowUp');
  check('Shift and up: the byte plus one', await hash(), '#400006');
  await page.focus('#byte1');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.up('Shift');
  check('Shift and down: the byte minus one, round the 256', await hash(), '#40FF06');
  for (const [pasted, into, want] of [['7D 00 2D\n', '#byte1', '#7D002D'], [' 3F\r\n', '#byte0', '#7D003F'],
    ['\t0x7D,0x00,0x2E \n', '#byte2', '#7D002E']]) {
    await paste(into, pasted);
    check(`pasted ${JSON.stringify(pasted)} into ${into}`, await hash(), want);
  }
  // A box that is not hex is refused, with a message, and changes nothing
  // until it is left, which puts back what it held.
  for (const bad of ['G', 'x1', '-1']) {
    await open('#5F0001');
    await typeOver('#byte1', bad);
    check(`bad byte "${bad}": refused`, await invalid('#byte1'), true);
    check(`bad byte "${bad}": a problem`, await messageKind('bytes-problem'), 'problem');
    check(`bad byte "${bad}": nothing changed`, await hash(), '#5F0001');
    await page.keyboard.press('Tab');
    check(`bad byte "${bad}": put back once left`, await boxes(), '5F0001');
  }

  // All three bytes in every form, typed into the one field or pasted into any box.
  const forms = ['C0FFFF', '40 ff ff', '0x7D 0x00 0x2E', '0x7D002C', 'FD,00,2D', '3D: 00: 2D', '  5F 00 01 ', '#7D002D'];
  for (const [i, form] of forms.entries()) {
    const bytes = form.replace(/0x|[^0-9A-Fa-f]/g, '').toUpperCase();
    await typeOver('#bytes-text', form);
    await expectAnswer(bytes, `typed "${form}" into all bytes`, form);
    await open(`#${forms[(i + 1) % forms.length].replace(/0x|[^0-9A-Fa-f]/g, '')}`);
    await paste(['#byte2', '#byte1', '#byte0', '#bytes-text'][i % 4], form);
    await expectAnswer(bytes, `pasted "${form}" into ${['Byte2', 'Byte1', 'Byte0', 'all bytes'][i % 4]}`,
      i % 4 === 3 ? form : undefined);
  }
  for (const [typed, kind, stays] of [['7', 'hint', '#C0FFFF'], ['7D 00', 'hint', '#C0FFFF'], ['0x7D,', 'hint', '#C0FFFF'],
    ['7D 00 2DX', 'problem', '#7D002D'], ['7D 0 0 2D', 'problem', '#C0FFFF']]) {
    await open('#C0FFFF');
    await typeOver('#bytes-text', typed);
    check(`"${typed}" in all bytes: ${kind}`, await messageKind('bytes-problem'), kind);
    check(`"${typed}" in all bytes: marked wrong`, await invalid('#bytes-text'), kind === 'problem');
    check(`"${typed}" in all bytes: the last answer stays`, await hash(), stays);
  }

  // The bits: one Tab stop, moved through with the arrow keys.
  await open('#7D002D');
  check('bit numbers', await page.$$eval('#bits small', (s) => s.map((e) => e.textContent).join(' ')),
    Array.from({ length: 24 }, (_, i) => 23 - i).join(' '));
  check('bits: one Tab stop', await page.$$eval('#bits button', (b) => b.filter((e) => e.tabIndex === 0).length), 1);
  await page.click('button[data-bit="23"]');
  await expectAnswer('FD002D', 'bit 23 clicked');
  await page.focus('button[data-bit="23"]');
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowRight');
  check('bits: the arrow moves to the next bit', await page.evaluate(() => document.activeElement.dataset.bit), '22');
  await page.keyboard.press('Enter');
  await expectAnswer('3D002D', 'bits 23 and 22 turned over from the keyboard');
  await page.keyboard.press('End');
  check('bits: End goes to bit 0', await page.evaluate(() => document.activeElement.dataset.bit), '0');
  await page.keyboard.press('Tab');
  check('bits: Tab leaves them', await page.evaluate(() => document.activeElement.dataset.bit ?? 'out'), 'out');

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
  for (const [id, side] of [['#below', 'below'], ['#above', 'above']]) {
    const { name } = await page.accessibility.snapshot({ root: await page.$(id) });
    check(`${id}: named for what it does`, name, `Next value ${side}: ${await text(`${id}-text`)}`);
  }

  // The copy buttons copy what the library wrote.
  await open('#7D002D');
  await page.evaluate(() => {
    window.copiedTexts = [];
    navigator.clipboard.writeText = async (t) => { window.copiedTexts.push(t); };
  });
  for (const selector of ['.copy-form[data-form="0"]', '.copy-form[data-form="1"]', '.copy-form[data-form="2"]',
    '.copy-form[data-form="3"]', '#copy-value', '#copy-digits', '#copy-link']) {
    await page.click(selector);
  }
  const { view: view7D, explanation: explanation7D } = answerFor['7D002D'];
  check('copied', JSON.stringify(await page.evaluate(() => window.copiedTexts)),
    JSON.stringify([...view7D.forms, explanation7D.shortest, explanation7D.exact, `${origin}/index.html#7D002D`]));

  // Numbers answered at every key, never submitted, in every rounding mode.
  // What is not a number, or not finished, keeps the last answer.
  let answered = null;
  async function expectNumber(number, rounding, result, how) {
    check(`${how}: meaning`, await text('#rounding-meaning'),
      fixture.names.roundings.find((r) => r.name === rounding).meaning);
    if (result.status === 'ok') {
      answered = { number, rounding, result };
      check(`${how}: value`, await text('#chosen'), result.shortest);
      check(`${how}: difference`, await text('#difference'), result.difference_shown);
      check(`${how}: canonical`, await text('#canonical'), result.bytes);
      const shown = result.encodings.length > 4 ? [...result.encodings.slice(0, 4), `show all ${result.encodings.length}`]
        : result.encodings;
      const listed = () => page.$$eval('#encodings button', (b) => b.map((e) => e.textContent.replace(/^Show /, '')));
      check(`${how}: the first encodings`, JSON.stringify(await listed()), JSON.stringify(shown));
      if (result.encodings.length > 4) {
        await page.click('#encodings-all');
        check(`${how}: all encodings`, JSON.stringify(await listed()), JSON.stringify([...result.encodings, 'show the first few']));
      }
      check(`${how}: selected`, await hash(), `#${result.bytes.replaceAll(' ', '')}`);
      check(`${how}: message`, await text('#number-problem'),
        result.nonzero_as_zero ? `not zero, but encodes as 0 under rounding ${rounding.replace('_', ' ')}` : '');
      check(`${how}: a note when not zero becomes 0`, await messageKind('number-problem'), result.nonzero_as_zero ? 'note' : 'hint');
    } else {
      check(`${how}: message`, await text('#number-problem'), result.message);
      const calm = result.status === 'incomplete' || result.status === 'empty';
      check(`${how}: ${calm ? 'a quiet hint' : 'a problem'}`, await messageKind('number-problem'), calm ? 'hint' : 'problem');
      check(`${how}: marked`, await invalid('#number'), !calm);
      if (answered) {
        check(`${how}: the last answer stays`, (await text('#chosen')) !== '' && (await text('#number-for')) !== '', true);
        check(`${how}: marked as for an earlier text`, await page.$eval('#number-answer', (e) => e.dataset.stale), 'true');
      }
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
  check('2M characters: chosen', await text('#canonical'), '7D 00 2D');
  check('2M characters: no message', await text('#number-problem'), '');
  check('2M characters: the difference is a bound, and says so', (await text('#difference')).endsWith(
    '(a bound: the exact difference has more digits than are shown)'), true);
  for (const { text: number, rounding, answer: result } of fixture.numbers.slice(0, 8)) {
    await page.select('#rounding', rounding);
    await typeOver('#number', number);
    await expectNumber(number, rounding, result, `after 2M characters, "${number}" under ${rounding}`);
  }

  // A new fragment in the same page.
  await page.evaluate(() => { location.hash = '#C0FFFF'; });
  await page.waitForFunction(() => document.getElementById('neldec').textContent === 'The answer is -1.00');
  await expectAnswer('C0FFFF', 'fragment changed');

  // Typing key by key: an answer always on screen, and the layout still.
  // The shift is summed over every shift, those right after a key press
  // included, which the browser's own score leaves out.
  async function typingShift(size, label) {
    await page.setViewport(size);
    await open('#7D002D');
    await page.evaluate(() => {
      window.shifts = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.shifts.push({ value: e.value, recent: e.hadRecentInput });
      }).observe({ type: 'layout-shift' });
    });
    const onScreen = (id) => page.$eval(`#${id}`, (e) => {
      const r = e.getBoundingClientRect();
      return e.textContent.trim() !== '' && r.top >= 0 && r.bottom <= window.innerHeight;
    });
    let steady = true;
    await page.$eval('#number-panel', (e) => e.scrollIntoView({ block: 'start' }));
    await page.focus('#number');
    let ok = false;
    for (const key of '-1.25e-3') {
      await page.keyboard.type(key);
      await new Promise((done) => setTimeout(done, 60));
      ok ||= (await page.$eval('#number-form', (f) => f.dataset.state)) === 'ok';
      steady &&= ok ? await onScreen('chosen') : true;
    }
    check(`${label}: typing a number, the answer for "-1.25e-3"`, await text('#canonical'),
      fixture.numbers.find((n) => n.text === '-1.25e-3' && n.rounding === 'nearest').answer.bytes);
    await page.$eval('#converter', (e) => e.scrollIntoView({ block: 'start' }));
    await page.focus('#bytes-text');
    for (const [typed, bytes] of [['C0 FF FF', '#C0FFFF'], ['30 00 01', '#300001']]) {
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Control');
      for (const key of typed) {
        await page.keyboard.type(key);
        await new Promise((done) => setTimeout(done, 60));
        steady &&= await onScreen('value');
        steady &&= (await messageKind('bytes-problem')) === 'hint';
      }
      check(`${label}: typing bytes, the answer for ${typed}`, await hash(), bytes);
    }
    await new Promise((done) => setTimeout(done, 300));
    const shifts = await page.evaluate(() => window.shifts);
    const all = shifts.reduce((sum, s) => sum + s.value, 0);
    const unexpected = shifts.filter((s) => !s.recent).reduce((sum, s) => sum + s.value, 0);
    check(`${label}: an answer on screen at every key`, steady, true);
    check(`${label}: layout shift while typing under 0.1 (${all.toFixed(4)})`, all < 0.1, true);
    report.push(`layout shift while typing, ${label}: ${all.toFixed(4)} in all, ${unexpected.toFixed(4)} without recent input, ${shifts.length} shifts`);
  }
  await typingShift(desktop, 'desktop');
  await typingShift(phone, 'phone');
  await page.setViewport(desktop);

  // The dump panel: a file chosen, in two layouts, a pasted xxd dump, a
  // text dump chosen as a file and files dropped, each against nelfp decode
  // --csv of the same input.
  const csvShown = () => page.evaluate(async () => {
    let href = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
    document.getElementById('dump-csv').click();
    await new Promise((done) => { const wait = () => (href ? done() : setTimeout(wait, 10)); wait(); });
    HTMLAnchorElement.prototype.click = click;
    return (await fetch(href)).text();
  });
  const tableRows = () => page.$$eval('#dump-table tbody tr', (rows) => rows.map((r) =>
    [...r.cells].filter((c) => getComputedStyle(c).display !== 'none').map((c) => c.textContent)));
  // The CSV's row of a record, as the table shows it.
  const asTableRow = (line) => {
    const [, , offset, control, high, low, valid, value] = line.split(',');
    return [offset, valid === 'true' ? value : 'invalid', `${control} ${high} ${low}`, valid === 'true' ? 'yes' : 'no'];
  };
  async function layout(order, skip, stride, format, channels = 1) {
    await page.select('#dump-order', order);
    await page.select('#dump-format', format);
    for (const [id, value] of [['#dump-skip', skip], ['#dump-stride', stride], ['#dump-channels', channels]]) {
      await page.$eval(id, (input, v) => {
        input.value = v;
        input.dispatchEvent(new Event('change'));
      }, String(value));
    }
  }
  async function drop(selector, file, content) {
    return page.$eval(selector, (target, name, bytes) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], name));
      return !target.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, file, [...content]);
  }
  const records = async () => {
    await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records !== 'reading');
    return page.$eval('#dump-panel', (e) => Number(e.dataset.records));
  };
  const xxdDump = execFileSync('xxd', [join(dumps, 'ramp.bin')], { encoding: 'utf8' });
  const dumpCases = [
    ['ramp.bin chosen', 'ramp.bin', 'choose', ['chl', 0, 3, 'fixed'], ['--binary', 'ramp.bin'], 'packed'],
    ['slots.bin chosen, lhc, skip 5, stride 4', 'slots.bin', 'choose', ['lhc', 5, 4, 'exact'],
      ['--binary', '--order=lhc', '--skip=5', '--stride=4', '--format=exact', 'slots.bin'], 'packed'],
    ['xxd dump of ramp.bin pasted', null, xxdDump, ['chl', 0, 3, 'shortest'], ['--hex', '--format=shortest', '-'], 'pasted'],
    ['slots.bin dropped on the panel, lhc, skip 5, stride 4', 'slots.bin', '#dump-panel', ['lhc', 5, 4, 'fixed'],
      ['--binary', '--order=lhc', '--skip=5', '--stride=4', 'slots.bin'], 'packed'],
    ['the xxd dump ramp.xxd chosen as a file', 'ramp.xxd', 'choose', ['chl', 0, 3, 'fixed'], ['--hex', 'ramp.xxd'], 'text'],
    ['ramp.xxd dropped on the converter', 'ramp.xxd', '#converter', ['chl', 0, 3, 'exact'],
      ['--hex', '--format=exact', 'ramp.xxd'], 'text'],
  ];
  await open('#7D002D');
  for (const [how, file, source, [order, skip, stride, format], nelfpArgs, read] of dumpCases) {
    await layout(order, skip, stride, format);
    await page.$eval('#dump-panel', (p) => { p.dataset.records = 'waiting'; });
    if (source === 'choose') {
      await (await page.$('#dump-file')).uploadFile(join(dumps, file));
    } else if (file) {
      check(`${how}: the browser does not open the file`, await drop(source, file, await readFile(join(dumps, file))), true);
    } else {
      await page.$eval('#dump-text', (area, t) => {
        area.value = t;
        area.dispatchEvent(new Event('input'));
      }, source);
    }
    await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records !== 'waiting');
    const summary = `1000 records, 100 invalid, from ${file === 'slots.bin' ? 4005 : 3000} bytes`;
    check(`${how}: summary`, await text('#dump-summary'), summary);
    check(`${how}: read as`, await page.$eval('#dump-panel', (p) => p.dataset.read), read);
    const want = nelfp(nelfpArgs, file ? undefined : source);
    check(`${how}: CSV as nelfp decode --csv writes it`, await csvShown(), want);
    const lines = want.split('\n').slice(1);
    const shownRows = await tableRows();
    check(`${how}: table rows`, JSON.stringify(shownRows), JSON.stringify(lines.slice(0, shownRows.length).map(asTableRow)));
  }
  // A text file read as packed records when that is chosen; a text file that
  // is no dump refused as the reader refuses it.
  await page.select('#dump-file-form', 'packed');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.read === 'packed');
  const xxdSize = (await readFile(join(dumps, 'ramp.xxd'))).length;
  // Its size is no multiple of three, so as packed records it ends in a
  // partial record, which nelfp --binary refuses too.
  check('ramp.xxd is no whole number of records', xxdSize % 3 !== 0, true);
  check('ramp.xxd as packed records: refused for its partial record', await text('#dump-problem'),
    `partial record of ${xxdSize % 3 === 1 ? '1 byte' : '2 bytes'} at offset ${xxdSize - (xxdSize % 3)}, at the end`);
  await page.select('#dump-file-form', 'auto');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.read === 'text');
  check('ramp.xxd, the choice set back: read as a dump again', await records(), 1000);
  await (await page.$('#dump-file')).uploadFile(join(dumps, 'notes.txt'));
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records === '0');
  check('notes.txt: refused by the reader, with its message', (await text('#dump-problem')).startsWith('line 1: '), true);
  check('a text drop outside a field is refused', await page.$eval('#details', (target) => {
    const dropped = new DataTransfer();
    dropped.setData('text/plain', '7D 00 2D');
    return !target.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
  }), true);

  // A dump that cannot be read says why and where.
  for (const [bad, message] of [['7d 00 2d\n7d 0 2d\n', 'line 2: "0": not hex byte pairs'],
    [' 7d 00 2d\n*\n', 'line 2: "*": a \'*\' line stands for repeated lines, whose count only offsets give: dump with -v']]) {
    const before = await text('#dump-problem');
    await page.$eval('#dump-text', (area, t) => {
      area.value = t;
      area.dispatchEvent(new Event('input'));
    }, bad);
    await page.waitForFunction((was) => document.getElementById('dump-problem').textContent !== was, {}, before);
    check(`bad dump ${JSON.stringify(bad)}: the records before it kept, as nelfp writes them`, await records(),
      nelfpRows(['--hex', '-'], bad));
    check(`bad dump ${JSON.stringify(bad)}`, await text('#dump-problem'), message);
  }

  // od's octal offsets that a '*' leaves open, read once the radix is stated.
  const squeezed = execFileSync('od', ['-tx1'], { input: Buffer.alloc(3072), encoding: 'utf8' });
  await page.$eval('#dump-text', (area, t) => {
    area.value = t;
    area.dispatchEvent(new Event('input'));
  }, squeezed);
  await page.waitForFunction(() => document.getElementById('dump-problem').textContent.includes('radix'));
  check('od offsets of an open radix: refused until it is stated, after the records before it, as nelfp does',
    await records(), nelfpRows(['--hex', '-'], squeezed));
  await page.select('#dump-radix', 'o');
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records === '1024');
  check('od offsets stated octal: every record read', await text('#dump-problem'), '');
  await page.select('#dump-radix', '');

  // The plot of ramp.bin.
  await layout('chl', 0, 3, 'fixed');
  await (await page.$('#dump-file')).uploadFile(join(dumps, 'ramp.bin'));
  await page.waitForFunction(() => document.getElementById('plot').dataset.xLast === '2997');
  const plot = () => page.$eval('#plot', (c) => Object.fromEntries(Object.entries(c.dataset)
    .filter(([k]) => !['series', 'xTicks'].includes(k)).map(([k, v]) => [k, Number(v)])));
  const table = () => page.$eval('#dump-rows', (e) => [Number(e.dataset.first), Number(e.dataset.last)]);
  let axes = await plot();
  check('plot: records', [axes.first, axes.last, axes.xFirst, axes.xLast].join(' '), '0 1000 0 2997');
  check('plot: value axis holds 0 to 100, little more', axes.yMin <= 0 && axes.yMin > -10 && axes.yMax >= 100 && axes.yMax < 110, true);
  await page.$eval('#plot', (c) => c.scrollIntoView({ block: 'center' }));
  // Where the canvas draws, inside its 1-pixel border.
  const box = await page.$eval('#plot', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.x + c.clientLeft, y: r.y + c.clientTop, width: c.clientWidth, height: c.clientHeight };
  });
  const xOf = (k, a) => box.x + a.plotLeft + ((k + 0.5 - a.viewFirst) / (a.viewLast - a.viewFirst)) * a.plotWidth;
  const yOf = (v, a) => box.y + a.plotTop + a.plotHeight - ((v - a.yMin) / (a.yMax - a.yMin)) * a.plotHeight;
  const middle = box.y + axes.plotTop + axes.plotHeight / 2;
  const centre = box.x + axes.plotLeft + axes.plotWidth / 2;
  const span = (a) => a.viewLast - a.viewFirst;
  const showAll = async () => {
    await page.focus('#plot');
    await page.keyboard.press('0');
  };

  // The wheel scrolls the page until the plot is in use.
  await page.evaluate(() => document.activeElement?.blur());
  await page.mouse.move(centre, middle);
  const scrolled = await page.evaluate(() => window.scrollY);
  await page.mouse.wheel({ deltaY: -200 });
  await page.waitForFunction((was) => window.scrollY !== was, { timeout: 2000 }, scrolled).catch(() => {});
  check('plot: not in use, the wheel scrolls the page', await page.evaluate(() => window.scrollY) !== scrolled, true);
  check('plot: not in use, the wheel leaves the view', span(await plot()), 1000);
  check('plot: not in use, it says how to use it', await page.$eval('#plot-hint', (h) => !h.hidden), true);
  await page.$eval('#plot', (c) => c.scrollIntoView({ block: 'center' }));

  // Once in use, the wheel zooms by as much as it turned.
  await page.focus('#plot');
  await page.mouse.move(centre, middle);
  await page.mouse.wheel({ deltaY: -1 });
  const gentle = Math.log(1000 / span(await plot()));
  await showAll();
  await page.mouse.wheel({ deltaY: -1000 });
  const strong = Math.log(1000 / span(await plot()));
  check(`plot: wheel -1 and -1000 zoom in proportion (${gentle.toPrecision(4)}, ${strong.toPrecision(4)})`,
    gentle > 0 && Math.abs(strong / gentle / 1000 - 1) < 0.02, true);
  check('plot: ctrl and the wheel zoom too', await (async () => {
    await page.evaluate(() => document.activeElement?.blur());
    await showAll();
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.down('Control');
    await page.mouse.wheel({ deltaY: -300 });
    await page.keyboard.up('Control');
    return span(await plot()) < 1000;
  })(), true);
  await page.focus('#plot');
  axes = await plot();
  check('plot: the table follows the wheel', JSON.stringify(await table()), JSON.stringify([axes.first, axes.last]));
  await page.mouse.wheel({ deltaX: 100 });
  let moved = await plot();
  check('plot: a sideways wheel moves along', moved.viewFirst > axes.viewFirst && Math.abs(span(moved) - span(axes)) < 1e-6, true);
  check('plot: by as much as it turned', Math.abs(moved.viewFirst - axes.viewFirst - (100 / axes.plotWidth) * span(axes)) < 0.01, true);
  await page.keyboard.press('ArrowRight');
  axes = moved;
  moved = await plot();
  check('plot: an arrow key moves along', moved.viewFirst > axes.viewFirst && Math.abs(span(moved) - span(axes)) < 1e-6, true);
  // Ticks on round offsets, wherever the view.
  const xTicks = (await page.$eval('#plot', (c) => c.dataset.xTicks)).split(' ').map(Number);
  const tickStep = xTicks[1] - xTicks[0];
  check(`plot: ticks on round offsets (${xTicks.join(' ')})`, xTicks.length >= 2 &&
    /^[125]0*$/.test(String(tickStep)) && xTicks.every((t, i) => t % tickStep === 0 && (i === 0 || t - xTicks[i - 1] === tickStep)), true);
  // A drag moves along, and the tip is hidden while it does.
  axes = await plot();
  await page.mouse.move(centre, middle);
  await page.mouse.down();
  await page.mouse.move(centre + 60, middle, { steps: 4 });
  check('plot: no tip while dragging', await page.$eval('#plot-tip', (t) => t.hidden), true);
  await page.mouse.move(centre + 100, middle, { steps: 4 });
  await page.mouse.up();
  moved = await plot();
  check('plot: a drag moves along', Math.abs(axes.viewFirst - moved.viewFirst - (100 / axes.plotWidth) * span(axes)) < 0.5 &&
    Math.abs(span(moved) - span(axes)) < 1e-6, true);
  await page.mouse.click(centre, middle, { clickCount: 2 });
  axes = await plot();
  check('plot: a double click shows everything', `${axes.first} ${axes.last}`, '0 1000');
  await page.keyboard.down('Shift');
  await page.mouse.move(xOf(100, axes), middle);
  await page.mouse.down();
  await page.mouse.move(xOf(200, axes), middle, { steps: 5 });
  await page.mouse.move(xOf(300, axes), middle, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  axes = await plot();
  check('plot: Shift and a drag zoom to its span', Math.abs(axes.first - 100) <= 2 && Math.abs(axes.last - 301) <= 2, true);
  check('plot: the table follows the drag', JSON.stringify(await table()), JSON.stringify([axes.first, axes.last]));
  check('plot: the table starts at the span', (await tableRows())[0][0], String(3 * axes.first));
  // The values' range follows the view, and zooms of its own.
  check('plot: the values follow the view', axes.yMax < 40 && axes.yMin > 5, true);
  await page.click('#y-in');
  moved = await plot();
  check('plot: the values zoom in', Math.abs((moved.yMax - moved.yMin) / (axes.yMax - axes.yMin) - 0.8) < 1e-6, true);
  await page.click('#y-fit');
  check('plot: and fit again', (await plot()).yMax, axes.yMax);
  await page.click('#zoom-all');

  // Hovering shows a record; a click on a point or a row, or going to an
  // offset, puts it in the converter.
  axes = await plot();
  const rampRows = nelfp(['--binary', 'ramp.bin']).split('\n');
  const rampBytes = (k) => rampRows[k + 1].split(',').slice(3, 6).join('');
  await page.mouse.move(xOf(650, axes), middle);
  await page.waitForSelector('#plot-tip:not([hidden])');
  check('plot: hover', await text('#plot-tip'), `offset 1950 · ${asTableRow(rampRows[651])[2]} · 100.00 · click to show it above`);
  await page.mouse.click(xOf(650, axes), middle);
  check('plot: a click on a point fills the converter', await hash(), `#${rampBytes(650)}`);
  check('plot: and says so', (await text('#picked-text')).startsWith('The record at offset 1950,'), true);
  await page.click('#dump-table tbody tr:nth-child(3)');
  check('table: a click on a row fills the converter', await hash(), `#${rampBytes(2)}`);
  await page.focus('#plot');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('+');
  await typeOver('#goto', '1234');
  await page.keyboard.press('Enter');
  axes = await plot();
  check('go to offset 1234: record 411 in the converter', await hash(), `#${rampBytes(411)}`);
  check('go to offset 1234: in the middle of the view', Math.abs((axes.viewFirst + axes.viewLast) / 2 - 411.5) < 1e-6, true);
  check('go to offset 1234: its row in the table', await page.$eval('#dump-table tr.picked', (r) => r.cells[0].textContent), '1233');
  await typeOver('#goto', '99999');
  await page.keyboard.press('Enter');
  check('go to an offset past the records: refused', await invalid('#goto'), true);

  // PNG export.
  const png = await page.evaluate(async () => {
    let link = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { link = this; };
    document.getElementById('plot-png').click();
    await new Promise((done) => { const wait = () => (link ? done() : setTimeout(wait, 20)); wait(); });
    HTMLAnchorElement.prototype.click = click;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return { name: link.download, head: [...bytes.slice(0, 8)], size: bytes.length };
  });
  check('PNG: named for the file', png.name, 'ramp.bin.png');
  check('PNG: a PNG', JSON.stringify(png.head), JSON.stringify([137, 80, 78, 71, 13, 10, 26, 10]));

  await showAll();
  await page.evaluate(() => document.activeElement?.blur());

  // What is drawn, read back from the screen.
  async function picture(a, probe) {
    await page.mouse.move(0, 0);
    const shot = await (await page.$('#plot')).screenshot({ encoding: 'base64' });
    const border = await page.$eval('#plot', (c) => c.clientTop);
    const scale = await page.evaluate(() => window.devicePixelRatio);
    return page.evaluate(async (image64, geometry, probeText) => {
      const image = new Image();
      image.src = `data:image/png;base64,${image64}`;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      const { data } = g.getImageData(0, 0, image.width, image.height);
      const pixel = (x, y) => {
        const i = 4 * (Math.round(y * geometry.scale) * image.width + Math.round(x * geometry.scale));
        return [data[i], data[i + 1], data[i + 2]];
      };
      // eslint-disable-next-line no-new-func
      return new Function('pixel', 'g', 'data', 'image', probeText)(pixel, geometry, data, image);
    }, shot, { ...a, border, scale, plotLeft: a.plotLeft + border, plotTop: a.plotTop + border }, probe);
  }
  axes = await plot();
  const rampPicture = await picture(axes, `
    const blueTop = (x) => { for (let y = 0; y < image.height / g.scale; ++y) { const [r, gr, b] = pixel(x, y);
      if (r < 90 && gr < 130 && b > 140) return y; } return -1; };
    const red = (x) => { const [r, gr, b] = pixel(x, g.plotTop + g.plotHeight + g.lane / 2); return r > 160 && gr < 90 && b < 90; };
    let coloured = 0;
    for (let i = 0; i < data.length; i += 4) coloured += data[i] + data[i + 1] + data[i + 2] < 600 ? 1 : 0;
    const x = (k) => g.plotLeft + ((k + 0.5) / 1000) * g.plotWidth;
    return { coloured, size: image.width * image.height, at: [300, 590, 610, 880, 950].map((k) => blueTop(x(k))),
      red: [300, 880, 950].map((k) => red(x(k))) };`);
  const border = await page.$eval('#plot', (c) => c.clientTop);
  const level = (v) => yOf(v, axes) - box.y + border;
  check('picture: not blank', rampPicture.coloured > rampPicture.size / 100, true);
  check('picture: the ramp at 30 and at 59', [rampPicture.at[0], rampPicture.at[1]].every((y, i) => Math.abs(y - level([30, 59][i])) <= 3), true);
  check('picture: the step at 600, level to 900', [rampPicture.at[2], rampPicture.at[3]].every((y) => Math.abs(y - level(100)) <= 3), true);
  check('picture: no line over the invalid records', rampPicture.at[4], -1);
  check('picture: invalid records in their lane', JSON.stringify(rampPicture.red), '[false,false,true]');

  // Channels: a logger's three channels, record after record, one band as
  // one series and three lines as three.
  const loggerRows = nelfp(['--binary', 'logger.bin']).split('\n');
  const series = async () => (await page.$eval('#plot', (c) => c.dataset.series)).split(' ').slice(0, 3)
    .map((h) => [1, 3, 5].map((i) => Number.parseInt(h.slice(i, i + 2), 16)));
  const seriesAt = (a, colours) => picture(a, `
    const colours = ${JSON.stringify(colours)};
    const near = (p, c) => Math.abs(p[0] - c[0]) + Math.abs(p[1] - c[1]) + Math.abs(p[2] - c[2]) < 60;
    const x = g.plotLeft + ((300 + 0.5) / 600) * g.plotWidth;
    const y = (v) => g.plotTop + g.plotHeight - ((v - g.yMin) / (g.yMax - g.yMin)) * g.plotHeight;
    // Which series' colours lie within 2 pixels of each level, in the column of record 300.
    return [10, 30, 45, 60].map((v) => colours.map((c) => { for (let d = -2; d <= 2; ++d) for (let e = -4; e <= 4; ++e)
      if (near(pixel(x + e, y(v) + d), c)) return true; return false; }));`);
  await layout('chl', 0, 3, 'fixed', 1);
  await (await page.$('#dump-file')).uploadFile(join(dumps, 'logger.bin'));
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records === '600');
  const colours = await series();
  check('channels: every colour its own', new Set(colours.map(String)).size, 3);
  let seen = await seriesAt(await plot(), colours);
  check('channels: one series, one band through 10, 30, 45 and 60', JSON.stringify(seen.map((s) => s[0])), '[true,true,true,true]');
  await layout('chl', 0, 3, 'fixed', 3);
  seen = await seriesAt(await plot(), colours);
  check('channels: three series, each at its level and none between',
    JSON.stringify(seen), JSON.stringify([[true, false, false], [false, true, false], [false, false, false], [false, false, true]]));
  check('channels: the table says the channel', JSON.stringify((await tableRows()).slice(0, 4).map((r) => r.slice(0, 2))),
    JSON.stringify([['0', '0'], ['3', '1'], ['6', '2'], ['9', '0']]));
  check('channels: named beside the plot', await page.$$eval('#plot-legend li', (l) => l.map((e) => e.textContent).join(', ')),
    'channel 0, channel 1, channel 2, invalid');
  check('channels: the CSV is still nelfp\'s', await csvShown(), loggerRows.join('\n'));

  // Screenshots, desktop and phone, light and dark, with a number typed and a dump read.
  await mkdir(shots, { recursive: true });
  async function setScene(size, scheme) {
    await page.setViewport(size);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await open('#7D002D');
    await page.select('#rounding', 'nearest');
    await typeOver('#number', '0.045');
    await layout('chl', 0, 3, 'fixed');
    await (await page.$('#dump-file')).uploadFile(join(dumps, 'ramp.bin'));
    await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records === '1000');
    await page.evaluate(() => { document.activeElement?.blur(); window.scrollTo(0, 0); });
  }
  // The accessibility scan: no serious or critical finding in any of the four.
  const scan = async (label) => {
    await page.addScriptTag({ path: axeScript });
    const found = await page.evaluate(async () => {
      const result = await window.axe.run(document, { resultTypes: ['violations'] });
      return { passes: result.passes.length, violations: result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length,
        where: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) })) };
    });
    const grave = found.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    check(`axe ${label}: no serious or critical violation ${JSON.stringify(grave)}`, grave.length, 0);
    report.push(`axe-core ${label}: ${found.violations.length === 0 ? 'no violations'
      : found.violations.map((v) => `${v.id} (${v.impact}, ${v.nodes} nodes)`).join(', ')}; ${found.passes} rules passed`);
  };
  for (const [size, name] of [[desktop, 'desktop'], [phone, 'phone']]) {
    for (const scheme of ['light', 'dark']) {
      await setScene(size, scheme);
      await page.screenshot({ path: join(shots, `page-${name}-${scheme}.png`), fullPage: true });
      await scan(`${name} ${scheme}`);
    }
  }
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);

  // The phone: the value on the first screen, nothing wider than the
  // screen, the table's value column in sight, no word or bit pattern split.
  await setScene(phone, 'light');
  check('phone: the value on the first screen', await page.$eval('#value', (e) => e.getBoundingClientRect().bottom <= window.innerHeight), true);
  const wide = () => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  check('phone: nothing wider than the screen', await wide(), true);
  await page.select('#dump-format', 'exact');
  check('phone, exact values: nothing wider than the screen', await wide(), true);
  check('phone, exact values: the value column in sight', await page.$eval('#dump-rows', (box) => {
    const b = box.getBoundingClientRect();
    const v = [...box.querySelectorAll('th')].find((t) => t.textContent === 'Value').getBoundingClientRect();
    return v.left >= b.left && v.left + 100 <= b.right;
  }), true);
  check('phone: no word or bit pattern split', JSON.stringify(await page.$$eval('#fields td', (cells) => cells.flatMap((cell) => {
    const words = [];
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const match of node.textContent.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        if (range.getClientRects().length > 1) words.push(match[0]);
      }
    }
    return words;
  }))), '[]');
  await open(`#${'Z'.repeat(300)}`);
  check('phone, a long bad link: nothing wider than the screen', await wide(), true);
  check('phone, a long bad link: the message within the screen', await page.$eval('#link-problem', (e) =>
    !e.hidden && e.getBoundingClientRect().right <= window.innerWidth), true);

  // A finger on the plot: a sideways drag moves along, two fingers pinch.
  await setScene(phone, 'light');
  await page.$eval('#plot', (c) => c.scrollIntoView({ block: 'center' }));
  const touchBox = await page.$eval('#plot', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.x + c.clientLeft + Number(c.dataset.plotLeft), y: r.y + c.clientTop + Number(c.dataset.plotTop),
      width: Number(c.dataset.plotWidth), height: Number(c.dataset.plotHeight) };
  });
  const session = await page.createCDPSession();
  const touch = async (type, points) => session.send('Input.dispatchTouchEvent', { type,
    touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  const ty = touchBox.y + touchBox.height / 2;
  const tx = touchBox.x + touchBox.width / 2;
  await page.focus('#plot');
  await touch('touchStart', [[tx - 40, ty], [tx + 40, ty]]);
  for (let i = 1; i <= 5; ++i) await touch('touchMove', [[tx - 40 - 8 * i, ty], [tx + 40 + 8 * i, ty]]);
  await touch('touchEnd', []);
  axes = await plot();
  check(`plot, two fingers: a pinch zooms (${span(axes).toFixed(1)} records)`, Math.abs(span(axes) - 1000 * (80 / 160)) < 30, true);
  await touch('touchStart', [[tx, ty]]);
  for (let i = 1; i <= 6; ++i) await touch('touchMove', [[tx - 10 * i, ty]]);
  await touch('touchEnd', []);
  moved = await plot();
  check('plot, one finger: a sideways drag moves along', moved.viewFirst > axes.viewFirst + 5 && Math.abs(span(moved) - span(axes)) < 1e-6, true);
  await page.setViewport(desktop);

  // Only the answers are live regions; every control has a name.
  check('live regions: the answer and the dump\'s summary only', JSON.stringify(await page.$$eval(
    '[aria-live], [role="status"], [role="alert"], [role="log"], output', (e) => e.map((x) => x.id))), '["answer-line","dump-summary"]');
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

for (const line of report) {
  console.log(line);
}
for (const failure of failures) {
  console.error(failure);
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
