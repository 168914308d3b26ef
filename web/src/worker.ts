// The worker that runs the engine: one study at a time, in chunks, so that
// progress reaches the page and Stop is heard between chunks.
/// <reference lib="webworker" />
import type { Check, FromWorker, RunResults, SweepPointResult, ToWorker } from './protocol';
// Built by em++ next to this file (not bundled).
// @ts-ignore
import createRhoxEngine from './rhox_engine.js';

interface Engine {
  cwrap(name: string, ret: string | null, args: string[]): (...a: unknown[]) => unknown;
}

const scope = self as unknown as DedicatedWorkerGlobalScope;
const post = (m: FromWorker) => scope.postMessage(m);

let api: {
  begin: (study_text: string) => string;
  beginPoint: (n: number, points: number) => number;
  step: (count: number) => number;
  stop: () => void;
  results: (full: number) => string;
  countSingleRun: () => number;
  backUpSeed: () => number;
  clearSingleRuns: () => void;
  exactPower: (rho: number, n: number, level: number) => number;
  independentAny: (p: number, k: number) => number;
  independentOne: (p: number, k: number) => number;
  reportJson: () => string;
  sweepCsv: () => string;
};

const CHUNK_MS = 150;
let stopAsked = false;
let busy = false;
const queue: ToWorker[] = [];

// Lets the worker read its messages between chunks.
const channel = new MessageChannel();
let wake: (() => void) | null = null;
channel.port1.onmessage = () => {
  const w = wake;
  wake = null;
  w?.();
};
function yieldToMessages(): Promise<void> {
  return new Promise((resolve) => {
    wake = resolve;
    channel.port2.postMessage(0);
  });
}

// Runs the begun run to its end or to a stop; the chunk grows or shrinks so
// that each takes about 150 ms: each chunk is a run of its own to the
// engine, which sets up its rejection rules (several milliseconds with the
// procedures' levels), and a stop is still heard within a fifth of a second.
// Returns true when stopped.
async function runChunks(onProgress: (r: RunResults) => void): Promise<boolean> {
  let chunk = 50;
  let lastPost = 0;
  for (;;) {
    if (stopAsked) {
      api.stop();
      return true;
    }
    const t0 = performance.now();
    api.step(chunk);
    const ms = performance.now() - t0;
    const r = JSON.parse(api.results(0)) as RunResults;
    if (!r.running) return false;
    chunk = Math.max(1, Math.min(1000000, Math.round(ms > 0 ? (chunk * CHUNK_MS) / ms : chunk * 2)));
    const now = performance.now();
    if (now - lastPost > 100) {
      onProgress(r);
      lastPost = now;
    }
    await yieldToMessages();
  }
}

async function run(study_text: string, backUp: boolean) {
  const t0 = performance.now();
  if (backUp) {
    const seed = api.backUpSeed();
    study_text = study_text.replace(/^seed=.*$/m, `seed=${seed}`).replace(/^auto_seed=.*$/m, 'auto_seed=0');
  }
  const check = JSON.parse(api.begin(study_text)) as Check;
  post({ type: 'checked', check });
  if (!check.ok) return;
  const stopped = await runChunks((r) => post({ type: 'progress', results: r, fraction: r.done / r.asked }));
  let results = JSON.parse(api.results(1)) as RunResults;
  if (results.asked === 1 && results.done === 1) {
    api.countSingleRun();
    if (backUp) api.clearSingleRuns();
    results = JSON.parse(api.results(1)) as RunResults;
  }
  post({ type: 'done', results, stopped, seconds: (performance.now() - t0) / 1000 });
}

async function sweep(study_text: string) {
  const t0 = performance.now();
  const check = JSON.parse(api.begin(study_text)) as Check;
  post({ type: 'checked', check });
  if (!check.ok) return;
  const sizes = check.sizes;
  let stopped = false;
  for (let i = 0; i < sizes.length && !stopped; i++) {
    api.beginPoint(sizes[i], sizes.length);
    stopped = await runChunks((r) =>
      post({ type: 'progress', results: r, fraction: (i + r.done / r.asked) / sizes.length, point: i }),
    );
    if (stopped) break;
    const results = JSON.parse(api.results(0)) as RunResults;
    const rhos = [...new Set(results.pairs.map((p) => p.rho))];
    const point: SweepPointResult = {
      n: sizes[i],
      results,
      exact: rhos.map((rho) => ({
        rho,
        alpha: api.exactPower(rho, sizes[i], results.alpha),
        bonf: api.exactPower(rho, sizes[i], results.bonf_alpha),
      })),
    };
    post({ type: 'sweep-point', index: i, point });
  }
  post({ type: 'sweep-done', stopped, seconds: (performance.now() - t0) / 1000 });
}

async function handle(m: ToWorker) {
  busy = true;
  stopAsked = false;
  try {
    if (m.type === 'run') await run(m.study_text, m.backUp ?? false);
    else if (m.type === 'sweep') await sweep(m.study_text);
    else if (m.type === 'report') post({ type: 'report', json: api.reportJson() });
    else if (m.type === 'sweep-csv') post({ type: 'sweep-csv', csv: api.sweepCsv() });
  } finally {
    busy = false;
  }
  const next = queue.shift();
  if (next) void handle(next);
}

scope.onmessage = (e: MessageEvent<ToWorker>) => {
  const m = e.data;
  if (m.type === 'stop') {
    stopAsked = true;
    return;
  }
  if (m.type === 'calc') {
    post({ type: 'calc', id: m.id, any: api.independentAny(m.alpha, m.k), one: api.independentOne(m.alpha, m.k) });
    return;
  }
  if (busy || !api) queue.push(m);
  else void handle(m);
};

createRhoxEngine()
  .then((mod: Engine) => {
    const w = (name: string, ret: string | null, args: string[]) => mod.cwrap(name, ret, args);
    api = {
      begin: w('rhox_begin', 'string', ['string']) as (s: string) => string,
      beginPoint: w('rhox_begin_point', 'number', ['number', 'number']) as (n: number, p: number) => number,
      step: w('rhox_step', 'number', ['number']) as (n: number) => number,
      stop: w('rhox_stop', null, []) as () => void,
      results: w('rhox_results', 'string', ['number']) as (f: number) => string,
      countSingleRun: w('rhox_count_single_run', 'number', []) as () => number,
      backUpSeed: w('rhox_back_up_seed', 'number', []) as () => number,
      clearSingleRuns: w('rhox_clear_single_runs', null, []) as () => void,
      exactPower: w('rhox_exact_power', 'number', ['number', 'number', 'number']) as (
        r: number,
        n: number,
        l: number,
      ) => number,
      independentAny: w('rhox_independent_any', 'number', ['number', 'number']) as (p: number, k: number) => number,
      independentOne: w('rhox_independent_one', 'number', ['number', 'number']) as (p: number, k: number) => number,
      reportJson: w('rhox_report_json', 'string', []) as () => string,
      sweepCsv: w('rhox_sweep_csv', 'string', []) as () => string,
    };
    post({ type: 'ready' });
    const next = queue.shift();
    if (next) void handle(next);
  })
  .catch((e: unknown) => post({ type: 'failed', message: String(e) }));
