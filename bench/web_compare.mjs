// Times runs in the page (headless Chromium) as a user starts them: the
// time from the Run click to the finished result on screen.
// Usage: node bench/web_compare.mjs URL QUERY RUNS  -> one time in seconds a line
import { openPage, timeRun } from './web_page.mjs';

const [url, query, runs = '3'] = process.argv.slice(2);
const { page, close } = await openPage(url, query);
for (let i = 0; i < Number(runs); i++) console.log((await timeRun(page)).seconds.toFixed(3));
await close();
