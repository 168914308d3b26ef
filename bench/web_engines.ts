// Times runs in the page in one browser engine through the checks' drivers
// (web/tests/driver.ts): the time from the Run click to the finished result
// on screen, the page loaded and given two seconds first (see
// web_compare.mjs). Environment as for the checks (RHOX_WEBKIT_DRIVER for
// WebKit). Bundled and run by bench/web_compare (ENGINES=...).
// Usage: node web_engines.mjs ENGINE URL QUERY RUNS  -> one time in seconds a line
import { launch, type Engine } from '../web/tests/driver';

const [engine, url, query, runs = '3'] = process.argv.slice(2);
const driver = await launch(engine as Engine);
try {
  await driver.open(`${url}?${query}`, { width: 1366, height: 768 });
  const t0 = Date.now();
  while ((await driver.evaluate(() => document.querySelector('#status')?.textContent ?? null, undefined)) !== '') {
    if (Date.now() - t0 > 60000) throw new Error('the page did not load its engine');
    await new Promise((r) => setTimeout(r, 100));
  }
  await new Promise((r) => setTimeout(r, 2000));
  for (let i = 0; i < Number(runs); i++) {
    const seconds = await driver.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const status = document.getElementById('status')!;
          const start = performance.now();
          const seen = new MutationObserver(() => {
            if (/^(Finished|Stopped)/.test(status.textContent ?? '')) {
              seen.disconnect();
              resolve((performance.now() - start) / 1000);
            }
          });
          seen.observe(status, { childList: true, characterData: true, subtree: true });
          (document.getElementById('btn_run') as HTMLButtonElement).click();
        }),
      undefined,
    );
    console.log(seconds.toFixed(3));
  }
} finally {
  await driver.close();
}
