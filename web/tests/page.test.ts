// The page used as a person would, by role and label, in one browser engine:
// RHOX_BROWSER is chromium, firefox or webkit (driver.ts); every engine runs
// these same checks. Environment: RHOX_WEB_URL (the served page), RHOX_BATCH
// (rhox-batch), RHOX_WEB_ARTIFACTS (screenshots).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, type Driver, type Engine, type Viewport } from './driver';
import { Ui } from './ui';
import { STUDIES, batchArgs, type StudyCase } from './studies';

const ENGINE = (process.env.RHOX_BROWSER ?? 'chromium') as Engine;
const BASE = process.env.RHOX_WEB_URL ?? 'http://127.0.0.1:8181/';
const BATCH = process.env.RHOX_BATCH ?? 'build/rhox-batch';
const ARTIFACTS = process.env.RHOX_WEB_ARTIFACTS ?? 'build/web-artifacts';
const require = createRequire(import.meta.url);

// Every check runs in Chromium. Firefox and WebKit run the study table, bad
// input, the keyboard, accessibility and the layouts; the rest (workers
// sharing a run, links, the calculator) is the page's own code over the same
// engine in every browser, and is left to Chromium to keep CI's time.
const chromiumOnly = { skip: ENGINE !== 'chromium' && 'checked in Chromium only, to keep CI short' };

// One browser session for all the checks of this engine.
let driver: Driver;
let ui: Ui;

before(async () => {
  mkdirSync(ARTIFACTS, { recursive: true });
  driver = await launch(ENGINE);
  ui = new Ui(driver, BASE);
});
after(async () => {
  await driver?.close();
});

function batchJson(args: string[]): any {
  return JSON.parse(execFileSync(BATCH, [...args, '--format', 'json'], { encoding: 'utf8' }));
}
const batchReport = (args: string[]) => execFileSync(BATCH, [...args, '--format', 'json', '--details', '--procedures']);

// The counts the page shows for each tested pair and the family-wise rows,
// unadjusted and with the Bonferroni view.
async function shownCounts() {
  const read = () =>
    ui.evaluate(() => {
      const pairs: Record<string, string> = {};
      for (const row of document.querySelectorAll('#pair_table tbody tr'))
        pairs[row.querySelector('th')!.textContent!] = row.querySelectorAll('td')[1].textContent!;
      return pairs;
    }, undefined);
  const unadjusted = await read();
  await ui.click('button', 'Show Bonferroni');
  const bonf = await read();
  await ui.click('button', 'Show Unadjusted');
  const fam = (ids: string[]) => ui.evaluate((l) => l.map((id) => Number(document.getElementById(id)!.textContent)), ids);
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

// The number of simulations a stopped run completed, from its status line.
async function stoppedAfter(): Promise<number> {
  const status = await ui.status();
  const m = /Stopped after (\d+) of 1000000 simulations/.exec(status);
  assert.ok(m, `status after the stop: ${status}`);
  const k = Number(m[1]);
  assert.ok(k >= 1 && k < 1000000, `simulations completed: ${k}`);
  return k;
}

// rhox-batch stopped (Ctrl-C) after K simulations prints the run of K, but
// with the simulations asked for and "stopped": true.
function stoppedReport(query: string, k: number): string {
  const whole = `"sims": ${k}, "stopped": false`;
  const expected = batchReport(batchArgs(query.replace('sims=1000000', `sims=${k}`))).toString('utf8');
  assert.ok(expected.includes(whole));
  return expected.replace(whole, '"sims": 1000000, "stopped": true');
}

describe(`${ENGINE}: the same numbers and the same JSON as rhox-batch`, () => {
  for (const study of STUDIES) {
    test(`study: ${study.name}`, async () => {
      await ui.open(`${study.query}&run=1`);
      if (study.kind === 'stopped') {
        await ui.someDone();
        await ui.press('Escape');
      }
      await ui.finished();
      if (study.kind === 'sweep') return checkSweep(study);
      let query = study.query;
      let expectedJson = '';
      if (study.kind === 'stopped') {
        const k = await stoppedAfter();
        expectedJson = stoppedReport(study.query, k);
        // A run stopped after K simulations counts what a run of K counts.
        query = study.query.replace('sims=1000000', `sims=${k}`);
      } else expectedJson = batchReport(batchArgs(query)).toString('utf8');
      const json = await ui.download('Download results (JSON)');
      assert.equal(json.name, 'rhox-results.json');
      assert.equal(json.bytes.toString('utf8'), expectedJson, 'the downloaded JSON equals rhox-batch output');
      const ref = batchJson(batchArgs(query));
      expectSameCounts(await shownCounts(), ref, study.kind === 'single');
      if (study.kind === 'single') {
        for (const s of ref.last_sample) {
          const significant = ref.pairs.find((p: any) => p.pair === s.pair).alpha.count > 0;
          const row = `#pair_table tr[data-pair="${s.pair}"]`;
          assert.equal(await ui.text(`${row} td:nth-of-type(2)`), `r=${s.r.toFixed(2)},p=${s.p.toFixed(3)}${significant ? ' (significant)' : ''}`);
          assert.equal(await ui.attr(row, 'class'), significant ? 'significant' : null);
        }
      }
    });
  }

  async function checkSweep(study: StudyCase) {
    // The window's Power Curve data: rhox-batch's CSV with the intervals.
    const csv = await ui.download('Save CSV');
    const expected = execFileSync(BATCH, [...batchArgs(study.query), '--format', 'csv', '--details']);
    assert.ok(csv.bytes.equals(expected), 'the CSV equals rhox-batch output');
    const png = await ui.download('Save PNG');
    assert.deepEqual([...png.bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    const svg = await ui.download('Save SVG');
    assert.match(svg.bytes.toString('utf8'), /^<svg[^>]*xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  }
});

describe(`${ENGINE}: a run shared by several workers`, chromiumOnly, () => {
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
  type Shares = { parts: number[]; own: number; ms: { run: number; parts: number[]; own: number; handOut: number; merge: number } };
  // Who ran the simulations of the page's last run, as the page has it:
  // each part worker's merged simulations and those the page's worker ran
  // itself. (Not asked of the workers: a part worker may end meanwhile.)
  const shares = () => ui.evaluate(() => (window as unknown as { rhoxShares?: Shares }).rhoxShares ?? null, undefined);
  const sum = (a: number[]) => a.reduce((x, y) => x + y, 0);
  async function runOn(query: string, workers: number) {
    await ui.open(`${query}&workers=${workers}&run=1`);
    await ui.finished();
    const ran = await shares();
    const json = (await ui.download('Download results (JSON)')).bytes;
    const shown = await shownCounts();
    const details = await ui.evaluate(() => {
      const out: string[] = [];
      const select = document.getElementById('hist_pair') as HTMLSelectElement;
      for (const o of [...select.options]) {
        select.value = o.value;
        select.dispatchEvent(new Event('change'));
        out.push(document.getElementById('details')!.innerHTML);
      }
      return out;
    }, undefined);
    return { ran, json, shown, details };
  }
  for (const [name, query, workers] of cases) {
    test(name, async () => {
      const sims = Number(new URLSearchParams(query).get('sims'));
      const split = await runOn(query, workers);
      assert.ok(split.ran, 'the page tells who ran the run');
      assert.equal(split.ran.parts.length, workers, `part workers: ${split.ran.parts}`);
      assert.ok(split.ran.parts.every((s) => s > 0), `simulations each part worker ran: ${split.ran.parts}`);
      assert.equal(split.ran.own, 0, "the page's worker ran none itself");
      assert.equal(sum(split.ran.parts), sims);
      // Each part worker's time in its chunks lies within the run's (give or
      // take the browser's clock, coarsened to a tenth of a millisecond a
      // reading); the page's worker handed out and merged.
      const ms = split.ran.ms;
      assert.equal(ms.parts.length, workers);
      assert.ok(ms.parts.every((t) => t > 0 && t <= ms.run + 5), `part workers' times ${ms.parts} in a run of ${ms.run} ms`);
      assert.ok(ms.handOut > 0 && ms.merge > 0 && ms.own === 0, `the page's worker's times: ${JSON.stringify(ms)}`);
      expectSameCounts(split.shown, batchJson(batchArgs(query)));
      assert.ok(split.json.equals(batchReport(batchArgs(query))), 'the downloaded JSON equals rhox-batch output');
      const one = await runOn(query, 1);
      assert.ok(one.ran);
      assert.deepEqual({ parts: one.ran.parts, own: one.ran.own }, { parts: [], own: sims }, 'one worker runs alone');
      assert.ok(one.ran.ms.own > 0 && one.ran.ms.own <= one.ran.ms.run && one.ran.ms.parts.length === 0);
      assert.ok(split.details.length > 0);
      assert.deepEqual(split.details, one.details, 'the details of the one-worker run');
    });
  }
  // The page's worker fetches and compiles the engine; its part workers
  // instantiate that compiled module instead of fetching their own.
  test('the engine is fetched once per load, whatever the number of workers', async () => {
    const query = 'vars=7&scope=all&rho=0.2&sims=2000&seed=5';
    const engineRequests = (from: number) => driver.requests!.slice(from).filter((u) => /\/rhox_engine(_simd)?\.wasm$/.test(u));
    const seen = driver.requests!.length;
    await ui.open(`${query}&workers=4&run=1`);
    await ui.finished();
    const ran = await shares();
    assert.ok(ran && ran.parts.length === 4 && ran.parts.every((s) => s > 0), `simulations each part worker ran: ${ran?.parts}`);
    assert.equal(engineRequests(seen).length, 1, `engine requests: ${engineRequests(seen)}`);
  });
  test('a run stopped on three workers counts what a run of its completed simulations counts', async () => {
    const query = 'vars=6&scope=all&rho=0.1&sims=1000000&seed=77';
    await ui.open(`${query}&workers=3&run=1`);
    await ui.firstRow();
    // Stopped once each part worker has had a chunk merged (or once the
    // page's worker ran some itself, which the checks below reject).
    await ui.waitFor(
      () => {
        const s = (window as unknown as { rhoxShares?: Shares }).rhoxShares;
        return s !== undefined && (s.own > 0 || (s.parts.length > 0 && s.parts.every((n) => n > 0)));
      },
      undefined,
      'every part worker to have run a chunk',
    );
    // Past its first second, the run says how long it still has to go.
    await ui.waitFor(() => !document.getElementById('time_left')!.hidden, undefined, 'the time left');
    const left = (await ui.text('#time_left')) ?? '';
    assert.match(left, /^about (\d+ s|\d+ min|\d+ h( \d+ min)?) left$/);
    await ui.click('button', 'Stop Running');
    await ui.finished();
    assert.ok(await ui.hidden('#time_left'), 'no time left once the run has ended');
    const k = await stoppedAfter();
    const ran = await shares();
    assert.ok(ran, 'the page tells who ran the run');
    assert.equal(ran.parts.length, 3, `part workers: ${ran.parts}`);
    assert.ok(ran.parts.every((s) => s > 0), `simulations each part worker ran: ${ran.parts}`);
    assert.equal(ran.own, 0, "the page's worker ran none itself");
    assert.equal(sum(ran.parts), k, "the simulations completed are the part workers'");
    expectSameCounts(await shownCounts(), batchJson(batchArgs(query.replace('sims=1000000', `sims=${k}`))));
    assert.equal((await ui.download('Download results (JSON)')).bytes.toString('utf8'), stoppedReport(query, k));
  });
});

describe(`${ENGINE}: bad input shows the message and runs nothing`, () => {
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
  // One page for these: each puts its field back as it found it.
  let opened = false;
  for (const [label, text, id, message, nextToField] of cases) {
    test(`${label} = ${text}`, async () => {
      if (!opened) await ui.open();
      opened = true;
      const was = await ui.value('textbox', label);
      try {
        await ui.fill(label, text);
        await ui.click('button', 'Run');
        await ui.waitForRole('alert', message.source, 'pattern');
        if (nextToField) {
          assert.equal(await ui.attr(`#${id}`, 'aria-invalid'), 'true');
          assert.equal(await ui.activeId(), id);
        }
        assert.equal(await ui.hidden('#results'), true, 'no results shown');
      } finally {
        await ui.fill(label, was);
      }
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
      await ui.open(`vars=3&rho=0.3&sims=100&seed=1${id === 'txt_a' ? '&alpha=1.5' : ''}`);
      await ui.fill('Sample sizes:', sweep);
      await ui.fill('Target power:', target);
      await ui.click('button', 'Run Power Curve');
      await ui.waitForRole('alert', message);
      assert.equal(await ui.activeId(), id, 'focus on the field');
      assert.equal(await ui.hidden('#power_chart'), true, 'nothing ran');
    });
  }
  test('correlations that no population has', async () => {
    await ui.open('vars=3&corr=1-2=0.9&corr=1-3=0.9&corr=2-3=-0.9');
    await ui.click('button', 'Run');
    await ui.waitForRole('alert', 'not positive definite');
    // Beside the correlations, the first of which takes the focus.
    assert.equal(await ui.hidden('#correlations + .field-error'), false);
    assert.equal(await ui.activeId(), 'txt_12');
    assert.equal(await ui.hidden('#results'), true);
  });
});

describe(`${ENGINE}: results of the study that ran`, () => {
  test('a field changed after a run marks the results as the previous study\'s until the next Run', chromiumOnly, async () => {
    await ui.open('vars=3&sims=200&seed=4&run=1');
    await ui.finished();
    const stale = () => !document.getElementById('stale_note')!.hidden && document.querySelector('#results.stale') !== null;
    assert.equal(await ui.hidden('#stale_note'), true);
    await ui.fill('Sample Size:', '40');
    await ui.waitFor(stale, undefined, 'the results marked as the previous study\'s');
    // Set back: the results are the fields' study again.
    await ui.fill('Sample Size:', '28');
    await ui.waitFor(() => document.getElementById('stale_note')!.hidden, undefined, 'the mark to go');
    // A button that sets fields counts as a change too.
    await ui.click('button', 'Set all r=.2');
    await ui.waitFor(stale, undefined, 'the mark after a button set the correlations');
    await ui.click('button', 'Run');
    await ui.finished();
    assert.equal(await ui.hidden('#stale_note'), true);
    assert.equal(await ui.hidden('#results.stale'), true);
  });

  test('what a class reads: the study in the summary, the approximation explained, the histogram legend', chromiumOnly, async () => {
    await ui.open('vars=3&scope=all&sims=300&seed=2&run=1');
    await ui.finished();
    assert.match((await ui.text('#run_summary'))!, /^3 variables, n = 28: \(out of 300\)/);
    assert.equal(await ui.hidden('#details_family_note'), false);
    assert.match((await ui.text('#details_family_note'))!, /independent-tests approximation: tests that share a variable are dependent/);
    assert.match((await ui.text('#histogram svg'))!, /Rejected at alpha.*Rejected at the Bonferroni level/);
    // A single sample's proportions are its counts: no switch to offer.
    assert.equal(await ui.has('button', 'Show Proportions'), true);
    await ui.click('button', 'Set to 1');
    await ui.click('button', 'Run');
    await ui.finished();
    assert.equal(await ui.hidden('#btn_props'), true);
  });

  test('a sweep\'s target findings are rhox-batch\'s, "at or below" included', chromiumOnly, async () => {
    const query = 'vars=3&rho=0.5&sims=200&seed=1&sweep=n=60,80&target=0.5';
    await ui.open(query);
    await ui.click('button', 'Run Power Curve');
    await ui.finished();
    const text = execFileSync(BATCH, batchArgs(query), { encoding: 'utf8' });
    const lines = text.split('\n');
    const first = lines.findIndex((l) => l.startsWith('Target power 0.5:'));
    assert.ok(first >= 0, text);
    const expected = lines.slice(first + 1, first + 5).map((l) => l.slice(40));
    const cells = await ui.evaluate(
      () => [...document.querySelectorAll('#power_findings tbody td')].map((td) => td.textContent ?? ''),
      undefined,
    );
    assert.deepEqual(cells, expected);
    assert.ok(cells.some((c) => c.startsWith('at or below n = 60')), cells.join('\n'));
  });
});

describe(`${ENGINE}: keyboard only`, () => {
  test('Tab reaches the fields in reading order, Enter runs, Esc stops', async () => {
    await ui.open('seed=9');
    const order: string[] = [];
    for (let i = 0; i < 60; i++) {
      await ui.press('Tab');
      const id = await ui.activeId();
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
    await ui.evaluate(() => document.getElementById('txt_i')!.focus(), undefined);
    await ui.press('Control+A');
    await ui.type('1000000');
    await ui.press('Enter');
    await ui.firstRow();
    await ui.press('Escape');
    await ui.finished();
    assert.match(await ui.status(), /^Stopped after \d+ of 1000000 simulations/);
    assert.equal(await ui.activeId(), 'btn_run', 'focus back on Run');
  });

  test('single samples: the seed chain and Back Up', async () => {
    await ui.open('vars=3&rho=0.3&seed=500');
    await ui.click('button', 'Set to 1');
    const auto = 'Automatically set new seed for successive simulations';
    assert.equal(await ui.checked('checkbox', auto), true);
    const seeds: string[] = [];
    const texts: string[] = [];
    for (let i = 0; i < 3; i++) {
      await ui.click('button', 'Run');
      await ui.finished();
      seeds.push(await ui.value('textbox', 'Random Generator Seed'));
      texts.push((await ui.text('#pair_table tbody'))!);
    }
    assert.equal(seeds[0], '500');
    assert.notEqual(seeds[1], seeds[0]);
    assert.notEqual(seeds[2], seeds[1]);
    // The chain is the same as rhox-batch's single samples from those seeds.
    const ref = batchJson(['--vars', '3', '--rho', '0.3', '--sims', '1', '--seed', seeds[2]]);
    assert.ok(texts[2].includes(`r=${ref.last_sample[0].r.toFixed(2)}`));
    await ui.click('button', 'Back Up');
    await ui.finished();
    assert.equal(await ui.value('textbox', 'Random Generator Seed'), seeds[1]);
    assert.equal(await ui.text('#pair_table tbody'), texts[1]);
    assert.equal(await ui.checked('checkbox', auto), false);
  });
});

describe(`${ENGINE}: a shared link`, chromiumOnly, () => {
  test('Copy link writes the study; the link restores it', async () => {
    await ui.open();
    await ui.select('# of Variables:', '4');
    await ui.click('radio', 'Use ALL correlations');
    await ui.click('button', 'Set all r=.2');
    await ui.fill('Correlation between Variables 1 and 3', '0.4');
    await ui.fill('Variable 2 mean', '100');
    await ui.fill('Variable 2 SD', '15');
    await ui.fill('Random Generator Seed', '77');
    await ui.click('button', 'Copy link');
    await ui.waitFor(() => /http:/.test(document.getElementById('status')!.textContent!), undefined, 'the link');
    const url = /(http:\S+)/.exec(await ui.status())![1];
    const query = new URL(url).search;
    assert.match(query, /vars=4&scope=all&n=28&alpha=0\.05&sims=10000&seed=77&corr=1-2=0\.20&corr=1-3=0\.4/);
    assert.match(query, /mean=2=100&sd=2=15/);
    await ui.open(query.slice(1) + '&run=1');
    assert.equal(await ui.value('textbox', 'Correlation between Variables 1 and 3'), '0.4');
    assert.equal(await ui.value('textbox', 'Variable 2 SD'), '15');
    await ui.finished();
    expectSameCounts(await shownCounts(), batchJson(batchArgs(query.slice(1))));
  });
});

describe(`${ENGINE}: a link runs only what it says`, chromiumOnly, () => {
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
      await ui.open(query);
      await ui.waitForRole('alert', message);
      if (id) {
        assert.equal(await ui.attr(`#${id}`, 'aria-invalid'), 'true');
        assert.equal(await ui.activeId(), id);
      }
      // A run that wrongly started would show its rows within this time.
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await ui.hidden('#results'), true, 'nothing ran');
      assert.doesNotMatch(await ui.status(), /Finished|Running/);
    });
  }
  test('the fields are locked during a run', async () => {
    await ui.open('vars=3&n=2000&sims=1000000&seed=3&run=1');
    await ui.firstRow();
    for (const label of ['Sample Size:', 'Monte Carlo Simulations:', 'Random Generator Seed', 'Variable 2 mean'])
      assert.equal(await ui.disabled('textbox', label), true, `${label} locked`);
    await ui.press('Escape');
    await ui.finished();
    assert.equal(await ui.disabled('textbox', 'Sample Size:'), false, 'open again after the run');
  });
  test('a single option given twice: the last one stands, as in rhox-batch', async () => {
    const query = 'vars=3&vars=5&scope=all&sims=200&seed=4';
    await ui.open(`${query}&run=1`);
    await ui.finished();
    assert.equal(await ui.value('combobox', '# of Variables:'), '5');
    expectSameCounts(await shownCounts(), batchJson(batchArgs(query)));
  });
});

// What the layout checks find wrong on the page as it is shown. STRICT (the
// laptop sizes): nothing scrolls sideways, not even inside a box. Otherwise
// (phones, tablets) a box that scrolls sideways may hold wider content, as
// long as the box itself fits.
function layoutProblems(strict: boolean): string[] {
  const out: string[] = [];
  const doc = document.documentElement;
  const width = doc.clientWidth;
  if (doc.scrollWidth > width) out.push(`page scrolls sideways: ${doc.scrollWidth} > ${width}`);
  const name = (el: Element) => `${el.tagName}#${el.id || (el as HTMLElement).className}`;
  const scrolls = (el: Element) => ['auto', 'scroll'].includes(getComputedStyle(el).overflowX);
  const shown = (el: Element) => {
    const r = el.getBoundingClientRect();
    return (r.width > 0 || r.height > 0) && getComputedStyle(el).visibility !== 'hidden';
  };
  for (const el of document.querySelectorAll<HTMLElement>('main input, main button, main select, main table, main svg, main label, h1, h2, main .scroll')) {
    if (!shown(el)) continue;
    const r = el.getBoundingClientRect();
    // Inside a box that scrolls sideways: reachable by scrolling the box.
    const box = el.parentElement?.closest('.scroll');
    if (box && scrolls(box)) {
      if (strict && box.scrollWidth > box.clientWidth + 1) out.push(`${name(box)} scrolls sideways at this width`);
      continue;
    }
    if (r.left < -0.5 || r.right > width + 0.5) out.push(`${name(el)} spans ${r.left}..${r.right}`);
    // Spilling out of its group box or section.
    const group = el.parentElement?.closest('fieldset, section, dialog');
    if (group) {
      const b = group.getBoundingClientRect();
      if (r.left < b.left - 0.5 || r.right > b.right + 0.5)
        out.push(`${name(el)} spills out of ${name(group)}: ${r.left}..${r.right} in ${b.left}..${b.right}`);
    }
    // Clipped by an ancestor that hides its overflow.
    for (let a = el.parentElement; a; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX !== 'visible' || s.overflowY !== 'visible') {
        const b = a.getBoundingClientRect();
        if (r.left < b.left - 0.5 || r.right > b.right + 0.5) out.push(`${name(el)} clipped by ${name(a)}`);
      }
    }
  }
  // The results tables: their column headings on two lines at most; the
  // family-wise table's row headings (long sentences) at least half its width.
  for (const id of ['family_table', 'details_family', 'details_pairs', 'details_procedures']) {
    const table = document.getElementById(id)!;
    if (!shown(table)) continue;
    const tableWidth = table.getBoundingClientRect().width;
    for (const th of table.querySelectorAll('th')) {
      if (!shown(th)) continue;
      if (th.scope === 'row') {
        const w = th.getBoundingClientRect().width;
        if (id === 'family_table' && w < tableWidth / 2 - 0.5) out.push(`row heading "${th.textContent!.slice(0, 30)}…" is ${w} px of ${tableWidth}`);
        continue;
      }
      const range = document.createRange();
      range.selectNodeContents(th);
      const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      if (lines > 2) out.push(`column heading "${th.textContent}" of #${id} takes ${lines} lines`);
    }
  }
  // Chart text: at least 11 px as drawn, and inside its chart.
  for (const t of document.querySelectorAll<SVGTextElement>('main svg text')) {
    if (!shown(t)) continue;
    const m = t.getScreenCTM()!;
    const px = parseFloat(getComputedStyle(t).fontSize) * Math.hypot(m.a, m.b);
    if (px < 11 - 0.01) out.push(`chart text "${t.textContent}" is ${px.toFixed(1)} px`);
    const r = t.getBoundingClientRect(),
      b = t.ownerSVGElement!.getBoundingClientRect();
    if (r.left < b.left - 0.5 || r.right > b.right + 0.5 || r.top < b.top - 0.5 || r.bottom > b.bottom + 0.5)
      out.push(`chart text "${t.textContent}" runs out of its chart`);
  }
  // Targets: at least 24 by 24 px (a radio button or check box with its label).
  for (const el of document.querySelectorAll<HTMLElement>('body button, body input, body select, body a[href], body summary')) {
    if (!shown(el)) continue;
    const target = (el as HTMLInputElement).type === 'radio' || (el as HTMLInputElement).type === 'checkbox' ? (el.closest('label') ?? el) : el;
    const r = target.getBoundingClientRect();
    if (r.width < 24 - 0.01 || r.height < 24 - 0.01) out.push(`target ${name(el)} is ${r.width.toFixed(1)}x${r.height.toFixed(1)} px`);
  }
  return out;
}

describe(`${ENGINE}: accessibility and layout`, () => {
  test('axe-core finds no serious or critical violation', async () => {
    await ui.open('vars=4&scope=all&rho=0.2&seed=3&sims=2000&procedures=1&sweep=n=20:40:10&target=0.5');
    await ui.click('button', 'Run');
    await ui.finished();
    await ui.click('button', 'Run Power Curve');
    await ui.finished();
    await driver.addScript(readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
    const serious = (root: string) =>
      ui.evaluate(async (id) => {
        const result = await (window as any).axe.run(id ? document.getElementById(id) : document);
        return result.violations
          .filter((v: any) => v.impact === 'serious' || v.impact === 'critical')
          .map((v: any) => `${v.id}: ${v.nodes.map((n: any) => n.target.join(' ')).join(', ')}`) as string[];
      }, root);
    assert.deepEqual(await serious(''), []);
    await ui.click('button', 'Calculate Family-wise Type I error rate');
    assert.deepEqual(await serious('dlg_calc'), []);
  });

  // Laptops, then a phone and a tablet held upright (touch).
  const viewports: (Viewport & { strict: boolean })[] = [
    { width: 1366, height: 768, strict: true },
    { width: 1024, height: 768, strict: true },
    { width: 390, height: 844, touch: true, strict: false },
    { width: 768, height: 1024, touch: true, strict: false },
  ];
  for (const { strict, ...viewport } of viewports) {
    const size = `${viewport.width}x${viewport.height}`;
    test(`fits ${size}${viewport.touch ? ' (touch)' : ''}: nothing cut off, chart text and targets large enough`, async () => {
      await ui.open('vars=7&scope=all&rho=0.2&seed=1&sims=2000&procedures=1', viewport);
      await driver.screenshot(`${ARTIFACTS}/${ENGINE}-start-${size}.png`, false);
      assert.deepEqual(await ui.evaluate(layoutProblems, strict), [], 'before the run');
      await ui.click('button', 'Run');
      await ui.finished();
      await ui.fill('Sample sizes:', 'n=20:60:20');
      await ui.click('button', 'Run Power Curve');
      await ui.finished();
      await driver.screenshot(`${ARTIFACTS}/${ENGINE}-results-${size}.png`, true);
      assert.deepEqual(await ui.evaluate(layoutProblems, strict), [], 'after a run and a power curve');
    });
  }

  // A phone or tablet turned, and turned back: the charts are drawn again
  // at the width their boxes now have, as a page opened at that size draws
  // them, and the page still fits. (On the tablet both widths give the
  // charts their widest: there only the fit is new.)
  const turns: [Viewport, Viewport][] = [
    [{ width: 390, height: 844, touch: true }, { width: 844, height: 390, touch: true }],
    [{ width: 768, height: 1024, touch: true }, { width: 1024, height: 768, touch: true }],
  ];
  const chartWidths = () =>
    ui.evaluate(() => ['histogram', 'power_chart'].map((id) => document.querySelector(`#${id} svg`)?.getAttribute('width') ?? null), undefined);
  async function drawCharts(viewport: Viewport) {
    await ui.open('vars=4&scope=all&rho=0.3&seed=5&sims=500', viewport);
    await ui.click('button', 'Run');
    await ui.finished();
    await ui.fill('Sample sizes:', 'n=20:60:20');
    await ui.click('button', 'Run Power Curve');
    await ui.finished();
    return chartWidths();
  }
  for (const [upright, turned] of turns) {
    const size = (v: Viewport) => `${v.width}x${v.height}`;
    test(`turned ${size(upright)} to ${size(turned)} and back: charts drawn at their new width, nothing cut off`, async () => {
      const want = new Map<Viewport, (string | null)[]>();
      for (const v of [turned, upright]) want.set(v, await drawCharts(v));
      assert.ok(want.get(upright)!.every((w) => w !== null), 'both charts drawn');
      if (upright.width < 500) assert.notDeepEqual(want.get(upright), want.get(turned), 'the phone turned gives the charts another width');
      // The page drawn upright, now turned, then turned back.
      for (const v of [turned, upright]) {
        await driver.resize(v);
        try {
          await ui.waitFor((w) => JSON.stringify(['histogram', 'power_chart'].map((id) => document.querySelector(`#${id} svg`)?.getAttribute('width') ?? null)) === w, JSON.stringify(want.get(v)), 'the charts redrawn', 5000);
        } catch {
          /* the assertion below says what differs */
        }
        assert.deepEqual(await chartWidths(), want.get(v), `chart widths at ${size(v)}, as a page opened at that size draws them`);
        await driver.screenshot(`${ARTIFACTS}/${ENGINE}-turned-${size(v)}.png`, true);
        assert.deepEqual(await ui.evaluate(layoutProblems, false), [], `at ${size(v)}`);
      }
    });
  }

  test('family-wise calculator and two-test help', chromiumOnly, async () => {
    await ui.open();
    await ui.click('button', 'Calculate Family-wise Type I error rate');
    // The study's scope (only variable 1's pairs) starts it on 2 user-entered tests.
    await ui.waitFor(() => document.getElementById('calc_out')!.textContent!.includes('0.097500'), undefined, 'the rate');
    await driver.click(await ui.find('radio', 'ALL POSSIBLE', 'contains'));
    await ui.fill('Per-test level of significance (alpha):', '0.05');
    await ui.fill('Number of variables (or groups):', '7');
    await ui.click('button', 'Calculate');
    // 1 - 0.95^21
    await ui.waitFor(() => document.getElementById('calc_out')!.textContent!.includes('0.659438'), undefined, 'the rate');
    assert.equal(await ui.value('textbox', 'Number of hypothesis tests:'), '21');
    await ui.fill('Per-test level of significance (alpha):', '2');
    await ui.click('button', 'Calculate');
    await ui.waitForRole('alert', 'Level of significance must be a value between 0.00001 and 0.99999');
    await ui.press('Escape');
    await ui.click('button', 'Type I error Help (2 tests)');
    // The dialog opens with the engine's figures.
    await ui.waitFor(() => /Cell A:/.test(document.querySelector('dialog[open]')?.textContent ?? ''), undefined, 'the two-test help');
    const dialog = (await ui.text('dialog[open]'))!;
    assert.match(dialog, /Cell A: Probability that BOTH tests will be Type I errors = 0\.002500/);
    assert.match(dialog, /At least one Type I error \(Cells A \+ B \+ C\) = 1 − Cell D = 0\.097500/);
    await ui.press('Escape');
    // With the twenty pairs chosen, seven variables make 20 tests, as in the window.
    await ui.click('radio', 'Use 20 correlations');
    await ui.click('button', 'Calculate Family-wise Type I error rate');
    await ui.fill('Per-test level of significance (alpha):', '0.05');
    await ui.fill('Number of variables (or groups):', '7');
    await ui.click('button', 'Calculate');
    await ui.waitFor(() => document.getElementById('calc_out')!.textContent!.includes('0.641514'), undefined, 'the rate');
    assert.equal(await ui.value('textbox', 'Number of hypothesis tests:'), '20');
  });

  test('the calculator opens on the study: its alpha, variables and scope', chromiumOnly, async () => {
    // Only the pairs with variable 1: 4 tests of five variables, at alpha 0.01.
    await ui.open('vars=5&scope=one&alpha=0.01');
    await ui.click('button', 'Calculate Family-wise Type I error rate');
    // 1 - 0.99^4
    await ui.waitFor(() => document.getElementById('calc_out')!.textContent!.includes('0.039404'), undefined, 'the rate');
    assert.equal(await ui.value('textbox', 'Per-test level of significance (alpha):'), '0.01');
    assert.equal(await ui.value('textbox', 'Number of hypothesis tests:'), '4');
    assert.equal(await ui.evaluate(() => (document.getElementById('calc_method_tests') as HTMLInputElement).checked, undefined), true);
    // A refused entry leaves no result of the entries before it.
    await ui.fill('Per-test level of significance (alpha):', '2');
    await ui.click('button', 'Calculate');
    await ui.waitForRole('alert', 'Level of significance');
    assert.equal(await ui.text('#calc_out'), '');
  });
});

describe(`${ENGINE}: opened as a file`, () => {
  // Chromium runs no module script from file://; the page says what to do.
  test('the page says it must come from a web server', chromiumOnly, async () => {
    await driver.open(pathToFileURL(resolve('build/web/index.html')).href, { width: 1366, height: 768 });
    await ui.waitFor(
      () => {
        const note = document.getElementById('start_note');
        return note !== null && getComputedStyle(note).visibility === 'visible';
      },
      undefined,
      'the note on a page that has not started',
      15000,
    );
    assert.match((await ui.text('#start_note'))!, /file:\/\/.*web server.*build\/web/s);
    // Served, the page starts and the note is gone.
    await ui.open();
    assert.equal(await ui.text('#start_note'), null);
  });
});

describe(`${ENGINE}: the engine's start`, chromiumOnly, () => {
  // The page's first engine worker never gets the engine (its request held
  // back): the page's watchdog replaces it, and the page runs the study.
  test('a worker that never gets ready is replaced, and the study runs as in rhox-batch', async () => {
    const study = STUDIES.find((s) => s.kind === 'run')!;
    await ui.open(study.query, { width: 1366, height: 768 }, { holdFirst: /\/rhox_engine(_simd)?\.wasm$/ });
    assert.equal(await ui.engineStarts(), 2, 'engine workers started');
    assert.equal(driver.held(), 2, "the engine's requests: the one held back and the second worker's");
    assert.equal(await ui.status(), '', 'nothing said to the user');
    await ui.click('button', 'Run');
    await ui.finished();
    assert.equal((await ui.download('Download results (JSON)')).bytes.toString('utf8'), batchReport(batchArgs(study.query)).toString('utf8'));
    expectSameCounts(await shownCounts(), batchJson(batchArgs(study.query)));
  });
});

describe(`${ENGINE}: installed as an app`, chromiumOnly, () => {
  // Its manifest, icons and service worker as Chromium asks of an app it
  // offers to install (in a browser with a profile, as a person's is).
  test('Chromium finds nothing that keeps the page from being installed', async () => {
    await ui.open('', undefined, { profile: true });
    await ui.waitFor(() => navigator.serviceWorker?.controller?.state === 'activated', undefined, 'the service worker', 30000);
    assert.deepEqual(await driver.installabilityErrors!(), []);
  });
});

describe(`${ENGINE}: offline`, () => {
  // Served here by a server of these checks' own (RHOX_WEB_OFFLINE_PORT),
  // which they stop.
  const port = Number(process.env.RHOX_WEB_OFFLINE_PORT ?? Number(new URL(BASE).port) + 3);
  let site: Ui;
  before(() => {
    site = new Ui(driver, `http://127.0.0.1:${port}/`);
  });
  // Serves ROOT until the promise FN returns has settled.
  async function served(root: string, fn: () => Promise<void>) {
    const server = spawn(process.execPath, ['web/serve.mjs', root], {
      env: { ...process.env, RHOX_WEB_PORT: String(port) },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    const gone = new Promise((r) => server.once('exit', r));
    try {
      await new Promise<void>((ok, fail) => {
        server.stdout.on('data', (d: Buffer) => d.toString().includes(`:${port}/`) && ok());
        server.once('exit', () => fail(new Error('the server did not start')));
      });
      await fn();
    } finally {
      server.kill();
      await gone;
    }
    await assert.rejects(fetch(`http://127.0.0.1:${port}/`), 'the server is gone');
  }
  const kept = () => site.waitFor(() => navigator.serviceWorker?.controller?.state === 'activated', undefined, 'the service worker to keep the page', 30000);

  // A page opened once opens again from its service worker's copy, and runs
  // a study, with its server gone.
  test('opened once, the page opens again and runs a study without its server', async () => {
    const study = STUDIES.find((s) => s.name === 'uniform rho .2, all pairs of 7')!;
    await served('build/web', async () => {
      await site.open(study.query);
      await kept();
    });
    await site.reload();
    assert.equal(await site.text('#start_note'), null);
    await site.click('button', 'Run');
    await site.finished();
    assert.equal((await site.download('Download results (JSON)')).bytes.toString('utf8'), batchReport(batchArgs(study.query)).toString('utf8'));
    // (shownCounts reads the page through ui: the same driver, the same page)
    expectSameCounts(await shownCounts(), batchJson(batchArgs(study.query)));
  });

  // A new build on the server: its service worker (another hash in it)
  // replaces the copy with the new files and deletes the old copy.
  test('a new build replaces the copy, and the old copy is deleted', async () => {
    const root = mkdtempSync(join(tmpdir(), 'rhox-web-'));
    const cacheKeys = () => site.evaluate(() => caches.keys(), undefined);
    try {
      cpSync('build/web', root, { recursive: true });
      let first: string[] = [];
      await served(root, async () => {
          await site.open();
        await kept();
        first = await cacheKeys();
        assert.equal(first.length, 1, `copies: ${first}`);
        // The new build: another page, and the service worker with another hash.
        const index = join(root, 'index.html');
        writeFileSync(index, readFileSync(index, 'utf8').replace('<title>', '<meta name="rhox-check" content="new build">\n<title>'));
        const sw = join(root, 'sw.js');
        const version = first[0].replace(/^rhox-/, '');
        writeFileSync(sw, readFileSync(sw, 'utf8').replace(version, version.split('').reverse().join('')));
        await site.reload();
        await site.waitFor((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), first[0], 'the new copy alone', 30000);
      });
      await site.reload();
      assert.equal(await site.attr('meta[name=rhox-check]', 'content'), 'new build', "offline, the new build's page");
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});

describe(`${ENGINE}: network and errors`, () => {
  test('no uncaught error in any page', (t) => {
    // Pages whose first engine worker stalled, and which its replacement ran.
    if (ui.restarted.length) t.diagnostic(`engine worker replaced: ${ui.restarted.join(' ')}`);
    assert.deepEqual(driver.errors(), []);
  });
  // WebKitWebDriver does not report a page's requests; the other engines' drivers do.
  test('no request leaves 127.0.0.1', { skip: ENGINE === 'webkit' && 'WebKitWebDriver reports no requests' }, () => {
    // Runs after the others (node:test keeps file order): every request of every page so far.
    const requests = driver.requests!;
    assert.ok(requests.length > 10, 'requests were recorded');
    const outside = requests.filter((u) => {
      // (file: the page opened as a file above, from the disk)
      if (u.startsWith('data:') || u.startsWith('blob:') || u.startsWith('file:') || u === 'about:blank') return false;
      return new URL(u).hostname !== '127.0.0.1';
    });
    assert.deepEqual(outside, []);
  });
});
