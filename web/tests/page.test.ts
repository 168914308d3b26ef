// The page in headless Chromium, used as a person would: by role and label.
// Environment: RHOX_WEB_URL (the served page), RHOX_BATCH (rhox-batch),
// RHOX_WEB_ARTIFACTS (screenshots), CHROMIUM (the browser).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { chromium, type Browser, type Page } from 'playwright-core';
import { STUDIES, batchArgs, type StudyCase } from './studies';

const BASE = process.env.RHOX_WEB_URL ?? 'http://127.0.0.1:8181/';
const BATCH = process.env.RHOX_BATCH ?? 'build/rhox-batch';
const ARTIFACTS = process.env.RHOX_WEB_ARTIFACTS ?? 'build/web-artifacts';
const require = createRequire(import.meta.url);

let browser: Browser;
// Every request any page of the run made.
const requests: string[] = [];

before(async () => {
  mkdirSync(ARTIFACTS, { recursive: true });
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox'],
  });
});
after(async () => {
  await browser?.close();
});

async function open(query = '', viewport = { width: 1366, height: 768 }, bypassCSP = false): Promise<Page> {
  // bypassCSP: lets the test inject axe-core into the page.
  const context = await browser.newContext({ viewport, acceptDownloads: true, bypassCSP });
  const page = await context.newPage();
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => {
    throw e;
  });
  await page.goto(BASE + (query ? `?${query}` : ''));
  // Ready once the engine has read the link into the fields.
  await page.locator('#study:not([aria-busy])').waitFor({ state: 'attached' });
  return page;
}

async function finished(page: Page, timeout = 60000) {
  await page.getByRole('status').filter({ hasText: /Finished|Stopped/ }).waitFor({ timeout });
}

function batchJson(args: string[]): any {
  return JSON.parse(execFileSync(BATCH, [...args, '--format', 'json'], { encoding: 'utf8' }));
}

// The counts the page shows for each tested pair and the family-wise rows,
// unadjusted and with the Bonferroni view.
async function shownCounts(page: Page) {
  const read = async () => {
    const rows = page.locator('#pair_table tbody tr');
    const pairs: Record<string, string> = {};
    for (let i = 0; i < (await rows.count()); i++) {
      const row = rows.nth(i);
      pairs[(await row.locator('th').textContent())!] = (await row.locator('td').nth(1).textContent())!;
    }
    return pairs;
  };
  const unadjusted = await read();
  await page.getByRole('button', { name: 'Show Bonferroni' }).click();
  const bonf = await read();
  await page.getByRole('button', { name: 'Show Unadjusted' }).click();
  const fam = async (ids: string[]) => Promise.all(ids.map(async (id) => Number(await page.locator(`#${id}`).textContent())));
  return {
    unadjusted,
    bonf,
    fw: await fam(['txt_o2', 'txt_o3', 'txt_o4']),
    bonfFw: await fam(['txt_b2', 'txt_b3', 'txt_b4']),
  };
}

function expectSameCounts(shown: Awaited<ReturnType<typeof shownCounts>>, ref: any, single = false) {
  for (const p of ref.pairs) {
    if (single) continue; // r and p are shown instead, checked by the caller
    assert.equal(shown.unadjusted[p.pair], String(p.alpha.count), `pair ${p.pair} rejections`);
    assert.equal(shown.bonf[p.pair], String(p.bonferroni.count), `pair ${p.pair} Bonferroni rejections`);
  }
  assert.equal(Object.keys(shown.unadjusted).length, ref.pairs.length, 'tested pairs');
  const fw = ref.family_wise;
  const counts = (level: 'alpha' | 'bonferroni') => [fw.any, fw.one, fw.all].map((f: any) => f[level].count);
  assert.deepEqual(shown.fw, counts('alpha'), 'family-wise counts');
  assert.deepEqual(shown.bonfFw, counts('bonferroni'), 'Bonferroni family-wise counts');
}

describe('the same numbers as rhox-batch', () => {
  for (const study of STUDIES) {
    test(`counts: ${study.name}`, async () => {
      const page = await open(`${study.query}&run=1`);
      if (study.kind === 'stopped') {
        await page.locator('#pair_table tbody tr').first().waitFor();
        await page.keyboard.press('Escape');
      }
      await finished(page);
      if (study.kind === 'sweep') return checkSweep(page, study);
      let args = batchArgs(study.query);
      if (study.kind === 'stopped') {
        const status = (await page.getByRole('status').textContent())!;
        const m = /Stopped after (\d+) of 1000000 simulations/.exec(status);
        assert.ok(m, `status after Esc: ${status}`);
        const k = Number(m[1]);
        assert.ok(k >= 1 && k < 1000000, `simulations completed: ${k}`);
        // A run stopped after K simulations counts what a run of K counts.
        args = batchArgs(study.query.replace('sims=1000000', `sims=${k}`));
      }
      const ref = batchJson(args);
      expectSameCounts(await shownCounts(page), ref, study.kind === 'single');
      if (study.kind === 'single') {
        for (const s of ref.last_sample) {
          const row = page.locator(`#pair_table tr[data-pair="${s.pair}"]`);
          const significant = ref.pairs.find((p: any) => p.pair === s.pair).alpha.count > 0;
          assert.equal(
            await row.locator('td').nth(1).textContent(),
            `r=${s.r.toFixed(2)},p=${s.p.toFixed(3)}${significant ? ' (significant)' : ''}`,
          );
          assert.equal(await row.getAttribute('class'), significant ? 'significant' : null);
        }
      }
      await page.context().close();
    });
  }

  async function checkSweep(page: Page, study: StudyCase) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Save CSV' }).click(),
    ]);
    // The window's Power Curve data: rhox-batch's CSV with the intervals.
    const expected = execFileSync(BATCH, [...batchArgs(study.query), '--format', 'csv', '--details']);
    assert.ok(readFileSync((await download.path())!).equals(expected), 'the CSV equals rhox-batch output');
    for (const fmt of ['PNG', 'SVG']) {
      const [d] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: `Save ${fmt}` }).click()]);
      const bytes = readFileSync((await d.path())!);
      if (fmt === 'PNG') assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
      else assert.match(bytes.toString('utf8'), /^<svg[^>]*xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    }
    await page.context().close();
  }
});

describe('a run shared by several workers', () => {
  // ?workers=N shares the run among N engine workers; the counts and the
  // downloaded JSON must be rhox-batch's, and everything the details show
  // (intervals, procedures, each pair's histogram) that of the same run on
  // one worker.
  const cases: [string, string, number][] = [
    ['all pairs of 7 on three workers', 'vars=7&scope=all&rho=0.2&sims=3000&seed=42', 3],
    [
      'typed correlations, one-tailed, procedures, n 17 (odd deviates) on four workers',
      'vars=5&scope=all&corr=1-2=0.4&corr=1-3=0.3&corr=2-3=0.35&alternative=less&procedures=1&n=17&sims=2500&seed=2026',
      4,
    ],
  ];
  // Who ran the simulations of the page's last run, as the page has it:
  // each part worker's merged simulations and those the page's worker ran
  // itself. (Not asked of the workers: a part worker may end meanwhile.)
  const shares = (page: Page) =>
    page.evaluate(() => (window as unknown as { rhoxShares?: { parts: number[]; own: number } }).rhoxShares);
  const sum = (a: number[]) => a.reduce((x, y) => x + y, 0);
  // The JSON the page downloads.
  async function downloadJson(page: Page) {
    const downloaded = page.waitForEvent('download', { timeout: 5000 }).catch(() => null);
    await page.getByRole('button', { name: 'Download results (JSON)' }).click();
    const d = await downloaded;
    assert.ok(d, 'a download');
    return readFileSync((await d.path())!);
  }
  const batchReport = (query: string) =>
    execFileSync(BATCH, [...batchArgs(query), '--format', 'json', '--details', '--procedures']);
  async function runOn(query: string, workers: number) {
    const page = await open(`${query}&workers=${workers}&run=1`);
    await finished(page);
    const ran = await shares(page);
    const json = await downloadJson(page);
    const shown = await shownCounts(page);
    const details: string[] = [];
    for (const value of await page.locator('#hist_pair option').evaluateAll((o) => o.map((e) => (e as HTMLOptionElement).value))) {
      await page.locator('#hist_pair').selectOption(value);
      details.push(await page.locator('#details').innerHTML());
    }
    await page.context().close();
    return { ran, json, shown, details };
  }
  for (const [name, query, workers] of cases) {
    test(name, async () => {
      const sims = Number(new URLSearchParams(query).get('sims'));
      const split = await runOn(query, workers);
      assert.ok(split.ran, 'the page tells who ran the run');
      assert.equal(split.ran.parts.length, workers, `part workers: ${split.ran.parts}`);
      assert.ok(split.ran.parts.every((s) => s > 0), `simulations each part worker ran: ${split.ran.parts}`);
      assert.equal(split.ran.own, 0, 'the page\'s worker ran none itself');
      assert.equal(sum(split.ran.parts), sims);
      expectSameCounts(split.shown, batchJson(batchArgs(query)));
      assert.ok(split.json.equals(batchReport(query)), 'the downloaded JSON equals rhox-batch output');
      const one = await runOn(query, 1);
      assert.deepEqual(one.ran, { parts: [], own: sims }, 'one worker runs alone');
      assert.ok(split.details.length > 0);
      assert.deepEqual(split.details, one.details, 'the details of the one-worker run');
    });
  }
  test('a run stopped on three workers counts what a run of its completed simulations counts', async () => {
    const query = 'vars=6&scope=all&rho=0.1&sims=1000000&seed=77';
    const page = await open(`${query}&workers=3&run=1`);
    await page.locator('#pair_table tbody tr').first().waitFor();
    // Stopped once each part worker has had a chunk merged (or once the
    // page's worker ran some itself, which the checks below reject).
    await page.waitForFunction(() => {
      const s = (window as unknown as { rhoxShares?: { parts: number[]; own: number } }).rhoxShares;
      return s !== undefined && (s.own > 0 || (s.parts.length > 0 && s.parts.every((n) => n > 0)));
    });
    await page.getByRole('button', { name: 'Stop Running' }).click();
    await finished(page);
    const status = (await page.getByRole('status').textContent())!;
    const m = /Stopped after (\d+) of 1000000 simulations/.exec(status);
    assert.ok(m, `status after Stop: ${status}`);
    const k = Number(m[1]);
    assert.ok(k >= 1 && k < 1000000, `simulations completed: ${k}`);
    const ran = await shares(page);
    assert.ok(ran, 'the page tells who ran the run');
    assert.equal(ran.parts.length, 3, `part workers: ${ran.parts}`);
    assert.ok(ran.parts.every((s) => s > 0), `simulations each part worker ran: ${ran.parts}`);
    assert.equal(ran.own, 0, 'the page\'s worker ran none itself');
    assert.equal(sum(ran.parts), k, 'the simulations completed are the part workers\'');
    const completed = query.replace('sims=1000000', `sims=${k}`);
    expectSameCounts(await shownCounts(page), batchJson(batchArgs(completed)));
    // As rhox-batch stopped (Ctrl-C) after the same K simulations prints it.
    const whole = `"sims": ${k}, "stopped": false`;
    const expected = batchReport(completed).toString('utf8');
    assert.ok(expected.includes(whole));
    assert.equal((await downloadJson(page)).toString('utf8'), expected.replace(whole, '"sims": 1000000, "stopped": true'));
    await page.context().close();
  });
});

describe('JSON download byte for byte', () => {
  for (const study of STUDIES) {
    test(`json: ${study.name}`, async () => {
      const page = await open(`${study.query}&run=1`);
      if (study.kind === 'stopped') {
        await page.locator('#pair_table tbody tr').first().waitFor();
        await page.keyboard.press('Escape');
      }
      await finished(page);
      let args = batchArgs(study.query);
      let k = '';
      if (study.kind === 'stopped') {
        k = /Stopped after (\d+)/.exec((await page.getByRole('status').textContent())!)![1];
        args = batchArgs(study.query.replace('sims=1000000', `sims=${k}`));
      }
      const downloaded = page.waitForEvent('download', { timeout: 5000 }).catch(() => null);
      await page.getByRole('button', { name: 'Download results (JSON)' }).click();
      const d = await downloaded;
      assert.ok(d, 'a download');
      let expected = execFileSync(BATCH, [...args, '--format', 'json', '--details', '--procedures']);
      if (study.kind === 'stopped') {
        // rhox-batch stopped (Ctrl-C) after the same K simulations prints this
        // run of K, but with the simulations asked for and "stopped": true.
        const whole = `"sims": ${k}, "stopped": false`;
        assert.ok(expected.includes(whole));
        expected = Buffer.from(expected.toString('utf8').replace(whole, '"sims": 1000000, "stopped": true'));
      }
      assert.ok(readFileSync((await d.path())!).equals(expected), 'the downloaded JSON equals rhox-batch output');
      await page.context().close();
    });
  }
});

describe('bad input shows the message and runs nothing', () => {
  const cases: [string, string, string, RegExp, boolean][] = [
    // field label, text, field id, message, next to the field
    ['Sample Size:', 'abc', 'txt_n', /^You must enter an appropriate INTEGER value for sample size \(4-2000\)$/, true],
    // Values out of range stand beside their field too, which takes the focus.
    ['Sample Size:', '3', 'txt_n', /^You must enter an appropriate INTEGER value for sample size \(4-2000\)$/, true],
    ['Sample Size:', '2001', 'txt_n', /^You must enter an appropriate INTEGER value for sample size \(4-2000\)$/, true],
    ['Alpha (2-tailed):', '1.5', 'txt_a', /^You must enter an appropriate numeric value for alpha \(0\.0001 - 0\.9999\)$/, true],
    ['Alpha (2-tailed):', '0', 'txt_a', /^You must enter an appropriate numeric value for alpha \(0\.0001 - 0\.9999\)$/, true],
    ['Monte Carlo Simulations:', '2.5', 'txt_i', /^You must enter an appropriate INTEGER value for Number of Simulations \(1-1000000\)$/, true],
    ['Monte Carlo Simulations:', '0', 'txt_i', /^You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS/, true],
    ['Variable 2 SD', '0', 'txt_s2', /^All population SD values must be greater than 0 -- check Variable 2$/, true],
    ['Variable 2 SD', '-1', 'txt_s2', /^All population SD values must be greater than 0 -- check Variable 2$/, true],
    ['Correlation between Variables 1 and 3', '2', 'txt_13', /^The population correlation between Variables 1 and 3 must lie between -1 and 1$/, true],
    ['Correlation between Variables 1 and 3', 'x', 'txt_13', /^You must enter an appropriate numeric value for the Correlation between Variables 1 and 3$/, true],
    ['Random Generator Seed', '1e30', 'txt_seed', /^You must enter an appropriate INTEGER value between -2147483647 and 2147483647$/, true],
  ];
  for (const [label, text, id, message, nextToField] of cases) {
    test(`${label} = ${text}`, async () => {
      const page = await open();
      await page.getByLabel(label, { exact: true }).fill(text);
      await page.getByRole('button', { name: 'Run', exact: true }).click();
      const alert = page.getByRole('alert').filter({ hasText: message });
      await alert.waitFor();
      assert.match((await alert.textContent())!, message);
      if (nextToField) {
        assert.equal(await page.locator(`#${id}`).getAttribute('aria-invalid'), 'true');
        assert.equal(await page.evaluate(() => document.activeElement?.id), id);
      }
      assert.equal(await page.locator('#results').isHidden(), true, 'no results shown');
      await page.context().close();
    });
  }
  for (const [sweep, target, message, id] of [
    ['n=1:300:1', '', 'A sweep takes at most 200 sample sizes; this one has 300.', 'txt_sweep'],
    ['80:20:20', '', 'The sample-size range from 80 to 20 is empty.', 'txt_sweep'],
    ['n=20:80:20', '1.5', 'You must enter a target power above 0 and at most 1 (e.g. 0.8)', 'txt_target'],
    // A study field's message: beside that field, though the power curve's button was pressed.
    ['n=20:80:20', '', 'You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)', 'txt_a'],
  ]) {
    test(`power curve: ${sweep} target ${target || 'none'} (${id})`, async () => {
      const page = await open(`vars=3&rho=0.3&sims=100&seed=1${id === 'txt_a' ? '&alpha=1.5' : ''}`);
      await page.getByLabel('Sample sizes:').fill(sweep);
      await page.getByLabel('Target power:').fill(target);
      await page.getByRole('button', { name: 'Run Power Curve' }).click();
      await page.getByRole('alert').filter({ hasText: message }).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.id), id, 'focus on the field');
      assert.equal(await page.locator('#power_chart').isHidden(), true, 'nothing ran');
      await page.context().close();
    });
  }
  test('correlations that no population has', async () => {
    const page = await open('vars=3&corr=1-2=0.9&corr=1-3=0.9&corr=2-3=-0.9');
    await page.getByRole('button', { name: 'Run', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'not positive definite' }).waitFor();
    // Beside the correlations, the first of which takes the focus.
    assert.equal(await page.locator('#correlations + .field-error').count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'txt_12');
    assert.equal(await page.locator('#results').isHidden(), true);
    await page.context().close();
  });
});

describe('results of the study that ran', () => {
  test('a field changed after a run marks the results as the previous study\'s until the next Run', async () => {
    const page = await open('vars=3&sims=200&seed=4&run=1');
    await finished(page);
    const note = page.locator('#stale_note');
    assert.equal(await note.isHidden(), true);
    await page.getByLabel('Sample Size:').fill('40');
    await note.waitFor();
    assert.equal(await page.locator('#results.stale').count(), 1);
    // Set back: the results are the fields' study again.
    await page.getByLabel('Sample Size:').fill('28');
    await note.waitFor({ state: 'hidden' });
    // A button that sets fields counts as a change too.
    await page.getByRole('button', { name: 'Set all r=.2' }).click();
    await note.waitFor();
    await page.getByRole('button', { name: 'Run', exact: true }).click();
    await finished(page);
    assert.equal(await note.isHidden(), true);
    assert.equal(await page.locator('#results.stale').count(), 0);
    await page.context().close();
  });

  test('what a class reads: the study in the summary, the approximation explained, the histogram legend', async () => {
    const page = await open('vars=3&scope=all&sims=300&seed=2&run=1');
    await finished(page);
    assert.match((await page.locator('#run_summary').textContent())!, /^3 variables, n = 28: \(out of 300\)/);
    const note = page.locator('#details_family_note');
    assert.equal(await note.isVisible(), true);
    assert.match((await note.textContent())!, /independent-tests approximation: tests that share a variable are dependent/);
    assert.match((await page.locator('#histogram svg').textContent())!, /Rejected at alpha.*Rejected at the Bonferroni level/);
    // A single sample's proportions are its counts: no switch to offer.
    assert.equal(await page.getByRole('button', { name: 'Show Proportions' }).isVisible(), true);
    await page.getByRole('button', { name: 'Set to 1' }).click();
    await page.getByRole('button', { name: 'Run', exact: true }).click();
    await finished(page);
    assert.equal(await page.locator('#btn_props').isHidden(), true);
    await page.context().close();
  });

  test('a sweep\'s target findings are rhox-batch\'s, "at or below" included', async () => {
    const query = 'vars=3&rho=0.5&sims=200&seed=1&sweep=n=60,80&target=0.5';
    const page = await open(query);
    await page.getByRole('button', { name: 'Run Power Curve' }).click();
    await finished(page);
    const text = execFileSync(BATCH, batchArgs(query), { encoding: 'utf8' });
    const lines = text.split('\n');
    const first = lines.findIndex((l) => l.startsWith('Target power 0.5:'));
    assert.ok(first >= 0, text);
    const expected = lines.slice(first + 1, first + 5).map((l) => l.slice(40));
    const cells = await page.locator('#power_findings tbody td').allTextContents();
    assert.deepEqual(cells, expected);
    assert.ok(cells.some((c) => c.startsWith('at or below n = 60')), cells.join('\n'));
    await page.context().close();
  });
});

describe('keyboard only', () => {
  test('Tab reaches the fields in reading order, Enter runs, Esc stops', async () => {
    const page = await open('seed=9');
    const order: string[] = [];
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab');
      const id = await page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent || '');
      order.push(id);
      if (id === 'btn_run') break;
    }
    const at = (id: string) => order.indexOf(id);
    for (const id of ['vars', 'txt_m1', 'txt_s3', 'btn_0', 'txt_12', 'txt_23', 'txt_n', 'txt_a', 'txt_i', 'txt_seed', 'btn_run'])
      assert.ok(at(id) >= 0, `Tab reaches ${id} (${order.join(' ')})`);
    assert.ok(at('vars') < at('txt_m1') && at('txt_m1') < at('btn_0') && at('btn_0') < at('txt_12'));
    assert.ok(at('txt_12') < at('txt_n') && at('txt_n') < at('txt_a') && at('txt_a') < at('txt_i'));
    assert.ok(at('txt_i') < at('txt_seed') && at('txt_seed') < at('btn_run'));
    assert.equal(at('txt_m4'), -1, 'hidden variables are not in the Tab order');

    // Enter in a field runs the study.
    await page.locator('#txt_i').focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('1000000');
    await page.keyboard.press('Enter');
    await page.locator('#pair_table tbody tr').first().waitFor();
    await page.keyboard.press('Escape');
    await finished(page);
    assert.match((await page.getByRole('status').textContent())!, /^Stopped after \d+ of 1000000 simulations/);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'btn_run', 'focus back on Run');
    await page.context().close();
  });

  test('single samples: the seed chain and Back Up', async () => {
    const page = await open('vars=3&rho=0.3&seed=500');
    await page.getByRole('button', { name: 'Set to 1' }).click();
    assert.equal(await page.getByLabel('Automatically set new seed for successive simulations').isChecked(), true);
    const seeds: string[] = [];
    const texts: string[] = [];
    for (let i = 0; i < 3; i++) {
      await page.getByRole('button', { name: 'Run', exact: true }).click();
      await finished(page);
      seeds.push(await page.getByLabel('Random Generator Seed').inputValue());
      texts.push((await page.locator('#pair_table tbody').textContent())!);
    }
    assert.equal(seeds[0], '500');
    assert.notEqual(seeds[1], seeds[0]);
    assert.notEqual(seeds[2], seeds[1]);
    // The chain is the same as rhox-batch's single samples from those seeds.
    const ref = batchJson(['--vars', '3', '--rho', '0.3', '--sims', '1', '--seed', seeds[2]]);
    assert.ok(texts[2].includes(`r=${ref.last_sample[0].r.toFixed(2)}`));
    const back = page.getByRole('button', { name: 'Back Up' });
    await back.click();
    await finished(page);
    assert.equal(await page.getByLabel('Random Generator Seed').inputValue(), seeds[1]);
    assert.equal((await page.locator('#pair_table tbody').textContent())!, texts[1]);
    assert.equal(await page.getByLabel('Automatically set new seed for successive simulations').isChecked(), false);
    await page.context().close();
  });
});

describe('a shared link', () => {
  test('Copy link writes the study; the link restores it', async () => {
    const page = await open();
    await page.getByLabel('# of Variables:').selectOption('4');
    await page.getByRole('radio', { name: 'Use ALL correlations' }).check();
    await page.getByRole('button', { name: 'Set all r=.2' }).click();
    await page.getByLabel('Correlation between Variables 1 and 3').fill('0.4');
    await page.getByLabel('Variable 2 mean').fill('100');
    await page.getByLabel('Variable 2 SD').fill('15');
    await page.getByLabel('Random Generator Seed').fill('77');
    await page.getByRole('button', { name: 'Copy link' }).click();
    const status = (await page.getByRole('status').textContent())!;
    const url = /(http:\S+)/.exec(status)![1];
    const query = new URL(url).search;
    assert.match(query, /vars=4&scope=all&n=28&alpha=0\.05&sims=10000&seed=77&corr=1-2=0\.20&corr=1-3=0\.4/);
    assert.match(query, /mean=2=100&sd=2=15/);
    const again = await open(query.slice(1) + '&run=1');
    assert.equal(await again.getByLabel('Correlation between Variables 1 and 3').inputValue(), '0.4');
    assert.equal(await again.getByLabel('Variable 2 SD').inputValue(), '15');
    await finished(again);
    const ref = batchJson(batchArgs(query.slice(1)));
    expectSameCounts(await shownCounts(again), ref);
    await again.context().close();
    await page.context().close();
  });
});

describe('a link runs only what it says', () => {
  // The engine reads a link as rhox-batch reads its command line.
  const seedMessage = 'You must enter an appropriate INTEGER value between -2147483647 and 2147483647';
  const refused: [string, string, string][] = [
    // query, message, the field it stands beside ('' : the general box)
    ['vars=9&sims=100&seed=1&run=1', 'vars must be a whole number from 2 to 7', 'vars'],
    ['scope=sideways&sims=100&seed=1&run=1', 'scope must be all, one or twenty', 'scope_one'],
    ['alternative=up&sims=100&seed=1&run=1', 'alternative must be two-sided, greater or less: up', 'alternative'],
    ['seed=2147483648&sims=100&run=1', seedMessage, 'txt_seed'],
    ['corr=2-1=0.5&sims=100&seed=1&run=1', 'corr takes I-J=VALUE with 1 <= I < J <= 7: 2-1=0.5', ''],
    ['vars=2&corr=1-5=0.3&sims=100&seed=1&run=1', 'corr 1-5=0.3 names variable 5, but there are 2 variables (vars)', ''],
    ['frobnicate=1&sims=100&seed=1&run=1', "Unknown option 'frobnicate'.", ''],
  ];
  for (const [query, message, id] of refused) {
    test(`refused: ${query}`, async () => {
      const page = await open(query);
      const alert = page.getByRole('alert').filter({ hasText: message });
      await alert.waitFor();
      if (id) {
        assert.equal(await page.locator(`#${id}`).getAttribute('aria-invalid'), 'true');
        assert.equal(await page.evaluate(() => document.activeElement?.id), id);
      }
      await page.waitForTimeout(300);
      assert.equal(await page.locator('#results').isHidden(), true, 'nothing ran');
      assert.doesNotMatch((await page.getByRole('status').textContent()) ?? '', /Finished|Running/);
      await page.context().close();
    });
  }
  test('the fields are locked during a run', async () => {
    const page = await open('vars=3&n=2000&sims=1000000&seed=3&run=1');
    await page.locator('#pair_table tbody tr').first().waitFor();
    for (const label of ['Sample Size:', 'Monte Carlo Simulations:', 'Random Generator Seed', 'Variable 2 mean'])
      assert.equal(await page.getByLabel(label, { exact: true }).isDisabled(), true, `${label} locked`);
    await page.keyboard.press('Escape');
    await finished(page);
    assert.equal(await page.getByLabel('Sample Size:', { exact: true }).isEditable(), true, 'open again after the run');
    await page.context().close();
  });
  test('a single option given twice: the last one stands, as in rhox-batch', async () => {
    const query = 'vars=3&vars=5&scope=all&sims=200&seed=4';
    const page = await open(`${query}&run=1`);
    await finished(page);
    assert.equal(await page.getByLabel('# of Variables:').inputValue(), '5');
    expectSameCounts(await shownCounts(page), batchJson(batchArgs(query)));
    await page.context().close();
  });
});

describe('accessibility and layout', () => {
  test('axe-core finds no serious or critical violation', async () => {
    const page = await open(
      'vars=4&scope=all&rho=0.2&seed=3&sims=2000&procedures=1&sweep=n=20:40:10&target=0.5',
      { width: 1366, height: 768 },
      true,
    );
    await page.getByRole('button', { name: 'Run', exact: true }).click();
    await finished(page);
    await page.getByRole('button', { name: 'Run Power Curve' }).click();
    await finished(page);
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const result = await page.evaluate(async () => (window as any).axe.run(document));
    const bad = result.violations.filter((v: any) => v.impact === 'serious' || v.impact === 'critical');
    assert.deepEqual(
      bad.map((v: any) => `${v.id}: ${v.nodes.map((n: any) => n.target.join(' ')).join(', ')}`),
      [],
    );
    await page.getByRole('button', { name: 'Calculate Family-wise Type I error rate' }).click();
    const dialogResult = await page.evaluate(async () => (window as any).axe.run(document.getElementById('dlg_calc')));
    assert.equal(dialogResult.violations.filter((v: any) => v.impact === 'serious' || v.impact === 'critical').length, 0);
    await page.context().close();
  });

  for (const viewport of [
    { width: 1366, height: 768 },
    { width: 1024, height: 768 },
  ]) {
    test(`fits ${viewport.width}x${viewport.height} with nothing cut off`, async () => {
      const page = await open('vars=7&scope=all&rho=0.2&seed=1&sims=2000&procedures=1', viewport);
      await page.screenshot({ path: `${ARTIFACTS}/start-${viewport.width}x${viewport.height}.png` });
      await page.getByRole('button', { name: 'Run', exact: true }).click();
      await finished(page);
      await page.getByLabel('Sample sizes:').fill('n=20:60:20');
      await page.getByRole('button', { name: 'Run Power Curve' }).click();
      await finished(page);
      await page.screenshot({ path: `${ARTIFACTS}/results-${viewport.width}x${viewport.height}.png`, fullPage: true });
      const problems = await page.evaluate(() => {
        const out: string[] = [];
        const width = document.documentElement.clientWidth;
        if (document.documentElement.scrollWidth > width) out.push(`page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
        for (const el of document.querySelectorAll<HTMLElement>('main input, main button, main select, main table, main svg, main label, h1, h2')) {
          const r = el.getBoundingClientRect();
          if (r.width === 0 && r.height === 0) continue; // not shown
          if (r.left < 0 || r.right > width + 0.5) out.push(`${el.tagName}#${el.id} spans ${r.left}..${r.right}`);
          // Spilling out of its group box or section.
          const box = el.parentElement?.closest('fieldset, section, dialog');
          if (box) {
            const b = box.getBoundingClientRect();
            if (r.left < b.left - 0.5 || r.right > b.right + 0.5)
              out.push(`${el.tagName}#${el.id} spills out of ${box.tagName}#${box.id}: ${r.left}..${r.right} in ${b.left}..${b.right}`);
          }
          // Clipped by an ancestor that hides its overflow.
          for (let a = el.parentElement; a; a = a.parentElement) {
            const s = getComputedStyle(a);
            if (s.overflowX !== 'visible' || s.overflowY !== 'visible') {
              const b = a.getBoundingClientRect();
              if (r.left < b.left - 0.5 || r.right > b.right + 0.5) out.push(`${el.tagName}#${el.id} clipped by ${a.tagName}`);
            }
          }
        }
        return out;
      });
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }

  test('family-wise calculator and two-test help', async () => {
    const page = await open();
    await page.getByRole('button', { name: 'Calculate Family-wise Type I error rate' }).click();
    // The study's scope (only variable 1's pairs) starts it on 2 user-entered tests.
    await page.locator('#calc_out').filter({ hasText: '0.097500' }).waitFor();
    await page.getByRole('radio', { name: /ALL POSSIBLE/ }).check();
    await page.getByLabel('Per-test level of significance (alpha):').fill('0.05');
    await page.getByLabel('Number of variables (or groups):').fill('7');
    await page.getByRole('button', { name: 'Calculate', exact: true }).click();
    // 1 - 0.95^21
    await page.locator('#calc_out').filter({ hasText: '0.659438' }).waitFor();
    assert.equal(await page.getByLabel('Number of hypothesis tests:').inputValue(), '21');
    await page.getByLabel('Per-test level of significance (alpha):').fill('2');
    await page.getByRole('button', { name: 'Calculate', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Level of significance must be a value between 0.00001 and 0.99999' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Type I error Help (2 tests)' }).click();
    const dialog = page.getByRole('dialog');
    assert.match((await dialog.textContent())!, /Cell A: Probability that BOTH tests will be Type I errors = 0\.002500/);
    assert.match((await dialog.textContent())!, /At least one Type I error \(Cells A \+ B \+ C\) = 1 − Cell D = 0\.097500/);
    await page.keyboard.press('Escape');
    // With the twenty pairs chosen, seven variables make 20 tests, as in the window.
    await page.getByRole('radio', { name: 'Use 20 correlations' }).check();
    await page.getByRole('button', { name: 'Calculate Family-wise Type I error rate' }).click();
    await page.getByLabel('Per-test level of significance (alpha):').fill('0.05');
    await page.getByLabel('Number of variables (or groups):').fill('7');
    await page.getByRole('button', { name: 'Calculate', exact: true }).click();
    await page.locator('#calc_out').filter({ hasText: '0.641514' }).waitFor();
    assert.equal(await page.getByLabel('Number of hypothesis tests:').inputValue(), '20');
    await page.context().close();
  });

  test('the calculator opens on the study: its alpha, variables and scope', async () => {
    // Only the pairs with variable 1: 4 tests of five variables, at alpha 0.01.
    const page = await open('vars=5&scope=one&alpha=0.01');
    await page.getByRole('button', { name: 'Calculate Family-wise Type I error rate' }).click();
    // 1 - 0.99^4
    await page.locator('#calc_out').filter({ hasText: '0.039404' }).waitFor();
    assert.equal(await page.getByLabel('Per-test level of significance (alpha):').inputValue(), '0.01');
    assert.equal(await page.getByLabel('Number of hypothesis tests:').inputValue(), '4');
    assert.equal(await page.getByRole('radio', { name: /USER-ENTERED/ }).isChecked(), true);
    // A refused entry leaves no result of the entries before it.
    await page.getByLabel('Per-test level of significance (alpha):').fill('2');
    await page.getByRole('button', { name: 'Calculate', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Level of significance' }).waitFor();
    assert.equal(await page.locator('#calc_out').textContent(), '');
    await page.context().close();
  });
});

describe('network', () => {
  test('no request leaves 127.0.0.1', async () => {
    // Runs after the others (node:test keeps file order): every request of every page so far.
    assert.ok(requests.length > 10, 'requests were recorded');
    const outside = requests.filter((u) => {
      if (u.startsWith('data:') || u.startsWith('blob:')) return false;
      return new URL(u).hostname !== '127.0.0.1';
    });
    assert.deepEqual(outside, []);
  });
});
