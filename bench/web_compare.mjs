// Times runs in the page (headless Chromium) as a user starts them: the
// time from the Run click to the finished result on screen.
// Usage: node bench/web_compare.mjs URL QUERY RUNS  -> one time in seconds a line
import { createRequire } from 'node:module';
const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [url, query, runs = '3'] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.goto(`${url}?${query}`);
// The engines loaded, warmed up and fully compiled before the clock starts,
// as on a page that has been open a moment: its part workers run a short
// study when they start, and the browser compiles their hot code again in
// the background, which takes a second or so on a busy 2-core machine.
await page.waitForFunction(() => document.querySelector('#status')?.textContent === '');
await page.waitForTimeout(2000);
for (let i = 0; i < Number(runs); i++) {
  const seconds = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const status = document.getElementById('status');
        const t0 = performance.now();
        const seen = new MutationObserver(() => {
          if (/^(Finished|Stopped)/.test(status.textContent)) {
            seen.disconnect();
            resolve((performance.now() - t0) / 1000);
          }
        });
        seen.observe(status, { childList: true, characterData: true, subtree: true });
        document.getElementById('btn_run').click();
      }),
  );
  console.log(seconds.toFixed(3));
}
await browser.close();
