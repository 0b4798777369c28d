// The page's loading, in headless Chromium: nothing moves as the module
// arrives, a message says what keeps it from starting, and once visited it
// starts with no network and can be installed.
//
//   node load_test.mjs SITE_DIR
//
// Prints the layout shift at load for each size and the scan of the page
// that could not start.
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks, launchChromium, scan } from './harness.mjs';
import { serve } from './serve.mjs';

const [siteArg] = process.argv.slice(2);
if (!siteArg) {
  console.error('usage: node load_test.mjs SITE_DIR');
  process.exit(2);
}
const site = resolve(siteArg);
const tally = checks();
const { check, report } = tally;

const { server, origin } = await serve(site);
const profile = await mkdtemp(join(tmpdir(), 'neldec-load-'));
const browser = await launchChromium(profile);
const phone = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const sizes = [['1920 px', { width: 1920, height: 1080 }], ['1440 px', { width: 1440, height: 900 }],
  ['1100 px', { width: 1100, height: 900 }], ['phone 360 px', phone]];

// A fresh page in a context of its own: no cache, no service worker.
async function freshPage(size, prepare = async () => {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(size);
  await prepare(page);
  return { context, page };
}
const status = (page) => page.$eval('#load-status', (e) => ({
  text: e.textContent, problem: e.classList.contains('problem'), seen: e.checkVisibility() && e.offsetHeight > 0 }));

try {
  // Layout shift from navigation until the page is ready and still.
  for (const [label, size] of sizes) {
    for (const scheme of ['light', 'dark']) {
      const { context, page } = await freshPage(size, async (p) => {
        await p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await p.evaluateOnNewDocument(() => {
          window.shifts = [];
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.shifts.push(e.value);
          }).observe({ type: 'layout-shift', buffered: true });
        });
      });
      await page.goto(`${origin}/index.html`);
      await page.waitForSelector('body[data-ready="true"]');
      await new Promise((done) => setTimeout(done, 400));
      const shift = await page.evaluate(() => window.shifts.reduce((sum, v) => sum + v, 0));
      report.push(`layout shift at load, ${label}, ${scheme}: ${shift.toFixed(4)}`);
      check(`layout shift at load, ${label}, ${scheme}, within 0.01 (${shift.toFixed(4)})`, shift <= 0.01, true);
      check(`${label}: the loading line gone once started`, (await status(page)).seen, false);
      await context.close();
    }
  }

  // What keeps the module from starting, said on the page.
  const failing = [
    ['opened as a file', 'from a file', async () => {}, pathToFileURL(join(site, 'index.html')).href],
    ['no WebAssembly', 'does not run WebAssembly',
      (p) => p.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; }), `${origin}/index.html`],
    ['the module not fetched', 'could not be loaded', async (p) => {
      await p.setRequestInterception(true);
      p.on('request', (r) => (r.url().endsWith('.wasm') ? r.abort('internetdisconnected') : r.continue()));
    }, `${origin}/index.html`],
  ];
  for (const [label, says, prepare, url] of failing) {
    for (const [name, size] of [['desktop', sizes[2][1]], ['phone', phone]]) {
      const { context, page } = await freshPage(size, prepare);
      await page.goto(url);
      await page.waitForSelector('body[data-load="failed"]', { timeout: 15000 }).catch(() => {});
      const shown = await status(page);
      check(`${label}, ${name}: a visible problem saying "${says}" (${shown.text})`,
        shown.problem && shown.seen && shown.text.includes(says), true);
      if (label === 'no WebAssembly') {
        for (const scheme of ['light', 'dark']) {
          await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
          await scan(page, tally, `the page that could not start, ${name} ${scheme}`);
        }
      }
      await context.close();
    }
  }

  // Visited once, the page starts again with no network, and answers; the
  // browser's own context, as an installed app would have.
  {
    const page = await browser.newPage();
    await page.setViewport(sizes[2][1]);
    const cdp = await page.createCDPSession();
    await page.goto(`${origin}/`);
    await page.waitForSelector('body[data-ready="true"]');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const manifest = await cdp.send('Page.getAppManifest');
    check(`the manifest read with no error ${JSON.stringify(manifest.errors)}`, manifest.errors.length, 0);
    const installable = await cdp.send('Page.getInstallabilityErrors');
    check(`installable ${JSON.stringify(installable.installabilityErrors)}`, installable.installabilityErrors.length, 0);
    for (const url of ['/', '/index.html']) {
      await page.setOfflineMode(true);
      await page.goto(`${origin}${url}`);
      await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 }).catch(() => {});
      await page.click('#bytes-text', { count: 3 });
      await page.keyboard.type('C0 FF FF');
      const answer = await page.waitForFunction(() => document.getElementById('neldec').textContent === 'The answer is -1.00',
        { timeout: 5000 }).then(() => true, () => false);
      check(`offline, ${url}: the converter answers`, answer, true);
      await page.setOfflineMode(false);
    }
    await page.close();
  }

  // A new build brings a new worker with a new cache, which takes over once
  // the old build's page is closed and removes the old cache.
  {
    const copy = await mkdtemp(join(tmpdir(), 'neldec-site-'));
    await cp(site, copy, { recursive: true });
    const copied = await serve(copy);
    const context = await browser.createBrowserContext();
    let page = await context.newPage();
    await page.goto(`${copied.origin}/`);
    await page.waitForSelector('body[data-ready="true"]');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const before = await page.evaluate(() => caches.keys());
    const worker = await readFile(join(copy, 'sw.js'), 'utf8');
    await writeFile(join(copy, 'sw.js'), worker.replace(/neldec-[0-9a-f]+/, 'neldec-0123456789abcdef'));
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const coming = registration.installing ?? registration.waiting;
      if (coming && coming.state !== 'installed') {
        await new Promise((done) => coming.addEventListener('statechange', () => coming.state === 'installed' && done()));
      }
    });
    await page.close();
    page = await context.newPage();
    await page.goto(`${copied.origin}/`);
    await page.waitForSelector('body[data-ready="true"]');
    const after = await page.waitForFunction(() => caches.keys().then((k) => k.length === 1 && k[0] === 'neldec-0123456789abcdef'),
      { timeout: 5000 }).then(() => true, () => false);
    check(`one cache before, named for its build (${before})`, before.length === 1 && /^neldec-[0-9a-f]{16}$/.test(before[0]), true);
    check('the new build\'s cache in its place', after, true);
    await context.close();
    copied.server.close();
    await rm(copy, { recursive: true, force: true });
  }
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
tally.finish();
