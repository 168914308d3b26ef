// Runs one study RUNS times in the page (headless Chromium) on each number
// of workers asked for and prints, as medians: the time from the Run click
// to the result on screen, each part worker's share of the run spent
// outside its own chunks (waiting for a chunk, for a core, or for the
// messages), and the page's worker's time handing out chunks (with the
// walk of the generator over them) and merging them. With one worker, the
// page's worker runs every chunk itself: its share outside them is shown.
// Usage: node bench/web_workers.mjs URL QUERY RUNS WORKERS...
import { openPage, timeRun } from './web_page.mjs';

const [url, query, runs, ...counts] = process.argv.slice(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const pct = (x) => `${Math.round(100 * x)} %`;
console.log('workers  click to result  outside own chunks, each worker      hand-out and walk  merge');
for (const workers of counts) {
  const { page, close } = await openPage(url, `${query}&workers=${workers}`);
  const seen = [];
  for (let i = 0; i < Number(runs); i++) seen.push(await timeRun(page));
  await close();
  const ms = seen.map((s) => s.shares.ms);
  const outside =
    workers === '1'
      ? [median(ms.map((m) => 1 - m.own / m.run))]
      : ms[0].parts.map((_, k) => median(ms.map((m) => 1 - m.parts[k] / m.run)));
  const who = workers === '1' ? " (the page's worker)" : '';
  console.log(
    `${workers.padStart(7)}  ${median(seen.map((s) => s.seconds)).toFixed(3).padStart(13)} s  ` +
      `${(outside.map(pct).join(', ') + who).padEnd(36)} ${median(ms.map((m) => m.handOut)).toFixed(0).padStart(9)} ms  ` +
      `${median(ms.map((m) => m.merge)).toFixed(0).padStart(4)} ms`,
  );
}
