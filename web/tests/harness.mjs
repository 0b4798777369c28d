// What the browser tests share: their checks and closing lines, headless
// Chromium ($CHROMIUM, or chromium on the PATH), the page's CSV download
// and its accessibility scan.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

// Checks that gather their failures, and lines to print at the end.
export function checks() {
  let passed = 0;
  const failures = [];
  const report = [];
  return {
    report,
    check(what, got, want) {
      if (got === want) ++passed;
      else failures.push(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
    },
    // Prints the report and the failures, and exits 0 only when none failed.
    finish() {
      for (const line of report) console.log(line);
      for (const failure of failures) console.error(failure);
      console.log(`${passed} passed, ${failures.length} failed`);
      process.exit(failures.length === 0 ? 0 : 1);
    },
  };
}

export function launchChromium(userDataDir) {
  const executablePath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // Chromium refuses to start as root with its sandbox
  return puppeteer.launch({ executablePath, headless: true, args, userDataDir });
}

// The text of the CSV the page offers, its download caught.
export const csvShown = (page) => page.evaluate(async () => {
  let href = null;
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function captured() { href = this.href; };
  document.getElementById('dump-csv').click();
  await new Promise((done) => { const wait = () => (href ? done() : setTimeout(wait, 10)); wait(); });
  HTMLAnchorElement.prototype.click = click;
  return (await fetch(href)).text();
});

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
// axe-core over the page: its violations, id and impact.
export async function axeViolations(page) {
  await page.addScriptTag({ path: axeScript });
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
    .violations.map((v) => ({ id: v.id, impact: v.impact, where: v.nodes.slice(0, 2).map((n) => n.target.join(' ')) })));
}
// Checks that a scan found nothing serious or critical, and reports it.
export async function scan(page, { check, report }, label) {
  const found = await axeViolations(page);
  const grave = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  check(`axe ${label}: no serious or critical violation ${JSON.stringify(grave)}`, grave.length, 0);
  report.push(`axe-core ${label}: ${found.length === 0 ? 'no violations' : found.map((v) => `${v.id} (${v.impact})`).join(', ')}`);
}
