// The page in headless Chromium, as the web benchmarks drive it.
import { createRequire } from 'node:module';
const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

// Opens URL?QUERY and waits until the engines are loaded, warmed up and
// fully compiled, as on a page that has been open a moment: its part
// workers run a short study when they start, and the browser compiles their
// hot code again in the background, which takes a second or so on a busy
// 2-core machine. Returns { page, close }.
export async function openPage(url, query) {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  const page = await browser.newPage();
  await page.goto(`${url}?${query}`);
  await page.waitForFunction(() => document.querySelector('#status')?.textContent === '');
  await page.waitForTimeout(2000);
  return { page, close: () => browser.close() };
}

// Clicks Run and returns the seconds until the result is on screen, with
// the page's account of who ran the run and where its time went
// (window.rhoxShares).
export function timeRun(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const status = document.getElementById('status');
        const t0 = performance.now();
        const seen = new MutationObserver(() => {
          if (/^(Finished|Stopped)/.test(status.textContent)) {
            seen.disconnect();
            resolve({ seconds: (performance.now() - t0) / 1000, shares: window.rhoxShares });
          }
        });
        seen.observe(status, { childList: true, characterData: true, subtree: true });
        document.getElementById('btn_run').click();
      }),
  );
}
