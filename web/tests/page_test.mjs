// Drives the converter page in headless Chromium, as a person would, and
// holds everything it shows to the native library's answers.
//
//   node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR DUMP_DIR NELFP
//
// Serves SITE_DIR itself on 127.0.0.1. The browser is $CHROMIUM, or
// chromium on the PATH. DUMP_DIR holds the fixture's dumps, and the dump
// panel's CSV is held to that of the native program NELFP.
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import puppeteer from 'puppeteer-core';

const [siteArg, fixturePath, shots, dumps, nelfpProgram] = process.argv.slice(2);
if (!siteArg || !fixturePath || !shots || !dumps || !nelfpProgram) {
  console.error('usage: node page_test.mjs SITE_DIR FIXTURE_JSON SCREENSHOT_DIR DUMP_DIR NELFP');
  process.exit(2);
}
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
      check(`${how}: difference`, await text('#difference'), result.difference_shown);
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

  // The dump panel: a file chosen, in two layouts, a pasted xxd dump and a
  // file dropped, each against nelfp decode --csv of the same input.
  const csvShown = () => page.evaluate(async () => {
    let href = null;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
    document.getElementById('dump-csv').click();
    HTMLAnchorElement.prototype.click = click;
    return (await fetch(href)).text();
  });
  const tableRows = () => page.$$eval('#dump-table tbody tr', (rows) => rows.map((r) =>
    [...r.cells].map((c) => c.textContent)));
  // The CSV's row of a record, as the table shows it.
  const asTableRow = (line) => {
    const [, , offset, control, high, low, valid, value] = line.split(',');
    return [offset, `${control} ${high} ${low}`, valid === 'true' ? 'yes' : 'no', valid === 'true' ? value : 'invalid'];
  };
  async function layout(order, skip, stride, format) {
    await page.select('#dump-order', order);
    await page.select('#dump-format', format);
    for (const [id, value] of [['#dump-skip', skip], ['#dump-stride', stride]]) {
      await page.$eval(id, (input, v) => {
        input.value = v;
        input.dispatchEvent(new Event('change'));
      }, String(value));
    }
  }
  const records = () => page.$eval('#dump-panel', (e) => Number(e.dataset.records));
  const xxdDump = execFileSync('xxd', [join(dumps, 'ramp.bin')], { encoding: 'utf8' });
  const dumpCases = [
    ['ramp.bin chosen', 'ramp.bin', null, ['chl', 0, 3, 'fixed'], ['--binary', 'ramp.bin']],
    ['slots.bin chosen, lhc, skip 5, stride 4', 'slots.bin', null, ['lhc', 5, 4, 'exact'],
      ['--binary', '--order=lhc', '--skip=5', '--stride=4', '--format=exact', 'slots.bin']],
    ['xxd dump of ramp.bin pasted', null, xxdDump, ['chl', 0, 3, 'shortest'], ['--hex', '--format=shortest', '-']],
    ['slots.bin dropped, lhc, skip 5, stride 4', 'slots.bin', 'drop', ['lhc', 5, 4, 'fixed'],
      ['--binary', '--order=lhc', '--skip=5', '--stride=4', 'slots.bin']],
  ];
  await open('#7D002D');
  for (const [how, file, pasted, [order, skip, stride, format], args] of dumpCases) {
    await layout(order, skip, stride, format);
    if (pasted === 'drop') {
      const bytes = [...await readFile(join(dumps, file))];
      await page.$eval('#dump-panel', (panel, name, content) => {
        const dropped = new DataTransfer();
        dropped.items.add(new File([new Uint8Array(content)], name));
        panel.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
      }, file, bytes);
    } else if (file) {
      await (await page.$('#dump-file')).uploadFile(join(dumps, file));
    } else {
      await page.$eval('#dump-text', (area, text) => {
        area.value = text;
        area.dispatchEvent(new Event('input'));
      }, pasted);
    }
    // Each case reads other bytes than the one before, so its summary says when it is shown.
    const summary = `1000 records, 100 invalid, from ${file === 'slots.bin' ? 4005 : 3000} bytes`;
    await page.waitForFunction((want) => document.getElementById('dump-summary').textContent.startsWith(want), {}, summary);
    const want = nelfp(args, file ? undefined : pasted);
    check(`${how}: CSV as nelfp decode --csv writes it`, await csvShown(), want);
    const lines = want.split('\n').slice(1);
    const shownRows = await tableRows();
    check(`${how}: table rows`, JSON.stringify(shownRows), JSON.stringify(lines.slice(0, shownRows.length).map(asTableRow)));
    check(`${how}: summary`, await text('#dump-summary'), summary);
  }

  // The plot of ramp.bin: its axes, zooming by wheel and by drag with the
  // table following, hover, a double click back out.
  await layout('chl', 0, 3, 'fixed');
  await (await page.$('#dump-file')).uploadFile(join(dumps, 'ramp.bin'));
  await page.waitForFunction(() => document.getElementById('plot').dataset.xLast === '2997');
  const plot = () => page.$eval('#plot', (c) => Object.fromEntries(Object.entries(c.dataset).map(([k, v]) => [k, Number(v)])));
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
  const xOf = (k, a) => box.x + a.plotLeft + ((k + 0.5 - a.first) / (a.last - a.first)) * a.plotWidth;
  const yOf = (v, a) => box.y + a.plotTop + a.plotHeight - ((v - a.yMin) / (a.yMax - a.yMin)) * a.plotHeight;
  const middle = box.y + axes.plotTop + axes.plotHeight / 2;

  await page.mouse.move(xOf(650, axes), middle);
  await page.waitForSelector('#plot-tip:not([hidden])');
  check('plot: hover', await text('#plot-tip'), `offset 1950 · ${asTableRow(nelfp(['--binary', 'ramp.bin']).split('\n')[651])[1]} · 100.00`);

  await page.mouse.wheel({ deltaY: -300 });
  axes = await plot();
  check('plot: the wheel zooms in', axes.first > 0 && axes.last < 1000, true);
  check('plot: the table follows the wheel', JSON.stringify(await table()), JSON.stringify([axes.first, axes.last]));
  await page.focus('#plot');
  await page.keyboard.press('ArrowRight');
  const moved = await plot();
  check('plot: an arrow key moves the range', moved.first > axes.first && moved.last - moved.first === axes.last - axes.first, true);
  await page.mouse.click(xOf(500, axes), middle, { clickCount: 2 });
  axes = await plot();
  check('plot: a double click zooms out', `${axes.first} ${axes.last}`, '0 1000');
  await page.mouse.move(xOf(100, axes), middle);
  await page.mouse.down();
  await page.mouse.move(xOf(200, axes), middle, { steps: 5 });
  await page.mouse.move(xOf(300, axes), middle, { steps: 5 });
  await page.mouse.up();
  axes = await plot();
  check('plot: a drag zooms to its span', Math.abs(axes.first - 100) <= 2 && Math.abs(axes.last - 301) <= 2, true);
  check('plot: the table follows the drag', JSON.stringify(await table()), JSON.stringify([axes.first, axes.last]));
  check('plot: the table starts at the span', (await tableRows())[0][0], String(3 * axes.first));
  await page.mouse.click(xOf(150, axes), middle, { clickCount: 2 });

  // The picture itself: not blank, the ramp rising to the step at record 600, level to 900, invalid marks after.
  axes = await plot();
  await page.mouse.move(0, 0);
  const shot = await (await page.$('#plot')).screenshot({ encoding: 'base64' });
  const border = await page.$eval('#plot', (c) => c.clientTop);
  const picture = await page.evaluate(async (png, a) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const { data } = g.getImageData(0, 0, image.width, image.height);
    // The highest pixel of the line's blue in a column, and whether a column's strip under the axis is red.
    const blueTop = (x) => {
      for (let y = 0; y < image.height; ++y) {
        const i = 4 * (y * image.width + Math.round(x));
        if (data[i] < 90 && data[i + 1] < 130 && data[i + 2] > 140) return y;
      }
      return -1;
    };
    const red = (x) => {
      const i = 4 * ((a.plotTop + a.plotHeight + 4) * image.width + Math.round(x));
      return data[i] > 160 && data[i + 1] < 90 && data[i + 2] < 90;
    };
    let coloured = 0;
    for (let i = 0; i < data.length; i += 4) coloured += data[i] + data[i + 1] + data[i + 2] < 600 ? 1 : 0;
    const x = (k) => a.plotLeft + ((k + 0.5) / 1000) * a.plotWidth;
    return { coloured, size: image.width * image.height, at: [300, 590, 610, 880, 950].map((k) => blueTop(x(k))),
      red: [300, 880, 950].map((k) => red(x(k))) };
  }, shot, { ...axes, plotLeft: axes.plotLeft + border, plotTop: axes.plotTop + border });
  const level = (v) => yOf(v, axes) - box.y + border;
  check('picture: not blank', picture.coloured > picture.size / 100, true);
  check('picture: the ramp at 30 and at 59', [picture.at[0], picture.at[1]].every((y, i) => Math.abs(y - level([30, 59][i])) <= 3), true);
  check('picture: the step at 600, level to 900', [picture.at[2], picture.at[3]].every((y) => Math.abs(y - level(100)) <= 3), true);
  check('picture: no line over the invalid records', picture.at[4], -1);
  check('picture: invalid records marked along the axis', JSON.stringify(picture.red), '[false,false,true]');

  // A dump that cannot be read says why and where.
  for (const [bad, message] of [['7d 00 2d\n7d 0 2d\n', 'line 2: "0": not hex byte pairs'],
    [' 7d 00 2d\n*\n', 'line 2: "*": a \'*\' line stands for repeated lines, whose count only offsets give: dump with -v']]) {
    const before = await text('#dump-problem');
    await page.$eval('#dump-text', (area, t) => {
      area.value = t;
      area.dispatchEvent(new Event('input'));
    }, bad);
    await page.waitForFunction((was) => document.getElementById('dump-problem').textContent !== was, {}, before);
    check(`bad dump ${JSON.stringify(bad)}: nothing plotted`, await records(), 0);
    check(`bad dump ${JSON.stringify(bad)}`, await text('#dump-problem'), message);
  }

  await mkdir(shots, { recursive: true });
  await open('#7D002D');
  await page.select('#rounding', 'nearest');
  await typeOver('#number', '0.045');
  await settled();
  await layout('chl', 0, 3, 'fixed');
  await (await page.$('#dump-file')).uploadFile(join(dumps, 'ramp.bin'));
  await page.waitForFunction(() => document.getElementById('dump-panel').dataset.records === '1000');
  await page.screenshot({ path: join(shots, 'page.png'), fullPage: true });
  const panel = await page.$('#dump-panel');
  await panel.screenshot({ path: join(shots, 'dump.png') });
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
