// The worker that runs the engine: one study at a time, in chunks, so that
// progress reaches the page and Stop is heard between chunks. A run of many
// simulations is shared with part workers (pool.ts), which the page starts
// from this same script under the name PART_NAME, each with an engine of its
// own, instantiated from the module this worker fetched and compiled, and
// each joined to this worker by a channel of its own.
/// <reference lib="webworker" />
import type {
  CalcResult,
  Check,
  FromPart,
  FromWorker,
  LinkRead,
  RunResults,
  RunShares,
  SweepPointResult,
  TargetFinding,
  ToPart,
  ToWorker,
  TwoTestFigures,
} from './protocol';
import { PART_NAME } from './protocol';
import { Pool, type PartHost } from './pool';
// Built by em++ next to this file (not bundled).
// @ts-ignore
import createRhoxEngine from './rhox_engine.js';

interface Engine {
  cwrap(name: string, ret: string | null, args: string[]): (...a: unknown[]) => unknown;
  HEAPU8: Uint8Array; // the engine's memory (a new view after it grows)
}

// A module with one vector instruction: valid where the browser has
// WebAssembly's 128-bit vectors, which the engine rhox_engine_simd.wasm uses
// (the same loader, the same results; only faster).
const VECTOR_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);
function engineFile(): string {
  let vectors = false;
  try {
    vectors = WebAssembly.validate(VECTOR_PROBE);
  } catch {
    vectors = false;
  }
  return vectors ? 'rhox_engine_simd.wasm' : 'rhox_engine.wasm';
}

// Fetches and compiles the engine, once: the part workers instantiate the
// same compiled module.
async function compileEngine(): Promise<WebAssembly.Module> {
  const url = new URL(engineFile(), import.meta.url);
  const response = await fetch(url, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`${url.pathname}: ${response.status}`);
  // (streaming needs the server to name the type; a static host may not)
  if (typeof WebAssembly.compileStreaming === 'function' && response.headers.get('content-type') === 'application/wasm')
    return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

// An engine of the compiled module (or, without one, fetched by the loader).
function loadEngine(module: WebAssembly.Module | null): Promise<Engine> {
  if (!module) {
    const file = engineFile();
    return createRhoxEngine({ locateFile: (path: string, dir: string) => dir + (path === 'rhox_engine.wasm' ? file : path) });
  }
  return new Promise((resolve, reject) => {
    createRhoxEngine({
      instantiateWasm: (
        imports: WebAssembly.Imports,
        receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void,
      ) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

// Copies bytes into the engine (rhox_buffer) and out of it (rhox_bytes).
function putBytes(mod: Engine, buffer: (size: number) => number, bytes: ArrayBuffer) {
  const at = buffer(bytes.byteLength);
  mod.HEAPU8.set(new Uint8Array(bytes), at);
}
function takeBytes(mod: Engine, bytes: () => number, size: number): ArrayBuffer {
  const at = bytes();
  return mod.HEAPU8.slice(at, at + size).buffer;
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
  twoTests: (alpha: string) => string;
  calculate: (alpha: string, byVariables: number, variables: string, tests: string, twenty: number) => string;
  reportJson: () => string;
  sweepCsv: () => string;
  sweepFindings: () => string;
  calculatorFor: (scope: string, vars: number) => string;
  timeLeft: (elapsed: number, fraction: number) => string;
  buffer: (size: number) => number;
  bytes: () => number;
  runStart: () => number;
  handOut: (count: number) => number;
  pass: () => void;
  merge: () => number;
  readLink: (query: string) => string;
};
let engine: Engine;

// The part workers, when there are at least two; a run of fewer
// simulations than this stays here.
let pool: Pool | null = null;
let poolWanted = Math.min(8, Math.max(1, navigator.hardwareConcurrency || 1));
// The page asked for poolWanted (?workers=N).
let poolAsked = false;
const POOL_MIN_SIMS = 200;
// How long a run waits for part workers still starting before it goes on
// without them, unless the page asked for their number: then it waits until
// they are started or could not be (Pool.create gives up on a worker that is
// not ready after its READY_TIMEOUT_MS).
const POOL_WAIT_MS = 3000;

// Who ran the simulations of the run or sweep in progress (or the last one).
const noShares = (): RunShares => ({ parts: [], own: 0, ms: { run: 0, parts: [], own: 0, handOut: 0, merge: 0 } });
let shares = noShares();
// Adds the time `f` takes to the shares' `key`.
function timed<T>(key: 'handOut' | 'merge', f: () => T): T {
  const t0 = performance.now();
  try {
    return f();
  } finally {
    shares.ms[key] += performance.now() - t0;
  }
}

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
  let done = (JSON.parse(api.results(0)) as RunResults).done;
  for (;;) {
    if (stopAsked) {
      api.stop();
      return true;
    }
    const t0 = performance.now();
    const stepped = api.step(chunk);
    const ms = performance.now() - t0;
    // (after the part workers, a last step only finds the run ended)
    if (stepped > done) shares.ms.own += ms;
    shares.own += stepped - done;
    done = stepped;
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

// The page starts the part workers and answers with a channel to each.
let partsAsked = 0;
const partsOpening = new Map<number, (ports: MessagePort[]) => void>();
const partErrors = new Map<number, (index: number) => void>();
const partHost: PartHost = {
  open(count, onError) {
    const id = ++partsAsked;
    partErrors.set(id, onError);
    return new Promise((resolve) => {
      partsOpening.set(id, (ports) => resolve({ id, ports }));
      post({ type: 'start-parts', id, count });
    });
  },
  close(id, index) {
    if (index === undefined) partErrors.delete(id);
    post({ type: 'close-parts', id, index });
  },
};

// (Re)starts the part workers; a later call supersedes one still starting,
// whose workers end at once (else they would go on loading their engine
// beside the new ones, on the same cores).
let poolBuild: Promise<void> = Promise.resolve();
let poolAbort: AbortController | null = null;
function buildPool(): Promise<void> {
  poolAbort?.abort();
  const abort = new AbortController();
  poolAbort = abort;
  pool?.close();
  pool = null;
  poolBuild = (async () => {
    const made = poolWanted >= 2 ? await Pool.create(poolWanted, partHost, abort.signal) : null;
    if (!abort.signal.aborted) pool = made;
    else made?.close();
  })();
  return poolBuild;
}
// Once the part workers last asked for are started (or could not be).
async function poolSettled() {
  let build: Promise<void>;
  do {
    build = poolBuild;
    await build;
  } while (build !== poolBuild);
}

// Runs the begun run to its end or to a stop on the part workers when there
// are some, else (or when one fails, from where they left it) here.
// Returns true when stopped.
async function runParts(onProgress: (r: RunResults) => void): Promise<boolean> {
  const t0 = performance.now();
  try {
    return await runOnPool(onProgress);
  } finally {
    shares.ms.run += performance.now() - t0;
  }
}
async function runOnPool(onProgress: (r: RunResults) => void): Promise<boolean> {
  if (pool && !stopAsked) {
    const first = JSON.parse(api.results(0)) as RunResults;
    if (first.running && first.asked - first.done >= POOL_MIN_SIMS) {
      let lastPost = 0;
      while (shares.parts.length < pool.size) shares.parts.push(0);
      while (shares.ms.parts.length < pool.size) shares.ms.parts.push(0);
      const size = api.runStart();
      const outcome = await pool.run({
        start: takeBytes(engine, api.bytes, size),
        asked: first.asked,
        handOut: (count) => timed('handOut', () => takeBytes(engine, api.bytes, api.handOut(count))),
        pass: () => timed('handOut', api.pass),
        merge: (bytes) =>
          timed('merge', () => {
            putBytes(engine, api.buffer, bytes);
            return api.merge();
          }),
        merged: (part, sims, ms) => {
          shares.parts[part] += sims;
          shares.ms.parts[part] += ms;
        },
        onProgress: () => {
          const now = performance.now();
          if (now - lastPost > 100) {
            onProgress(JSON.parse(api.results(0)) as RunResults);
            lastPost = now;
          }
        },
      });
      if (outcome.stopped) {
        api.stop();
        return true;
      }
      if (outcome.failed) {
        // Without the part workers from now on.
        pool.close();
        pool = null;
        poolWanted = 1;
      }
    }
  }
  return runChunks(onProgress);
}

// Progress, with the time left at the rate so far (the run started at t0).
function postProgress(results: RunResults, fraction: number, t0: number, point?: number) {
  const left = api.timeLeft((performance.now() - t0) / 1000, fraction);
  post({ type: 'progress', results, fraction, left, point, shares });
}

async function run(study_text: string, backUp: boolean) {
  const t0 = performance.now();
  if (backUp) {
    const seed = api.backUpSeed();
    const q = new URLSearchParams(study_text);
    q.set('seed', String(seed));
    q.set('auto_seed', '0');
    study_text = q.toString();
  }
  const check = JSON.parse(api.begin(study_text)) as Check;
  post({ type: 'checked', check });
  if (!check.ok) return;
  const stopped = await runParts((r) => postProgress(r, r.done / r.asked, t0));
  let results = JSON.parse(api.results(1)) as RunResults;
  if (results.asked === 1 && results.done === 1) {
    api.countSingleRun();
    if (backUp) api.clearSingleRuns();
    results = JSON.parse(api.results(1)) as RunResults;
  }
  post({ type: 'done', results, stopped, seconds: (performance.now() - t0) / 1000, shares });
}

async function sweep(study_text: string) {
  const t0 = performance.now();
  const check = JSON.parse(api.begin(study_text)) as Check;
  post({ type: 'checked', check });
  if (!check.ok) return;
  const sizes = check.sizes;
  // A point's simulations take about n times as long as one of n = 1: the
  // share of the work done, as the window's Power Curve counts it.
  const work = sizes.reduce((sum, n) => sum + n, 0);
  let workBefore = 0;
  let stopped = false;
  for (let i = 0; i < sizes.length && !stopped; i++) {
    api.beginPoint(sizes[i], sizes.length);
    stopped = await runParts((r) => postProgress(r, (workBefore + (sizes[i] * r.done) / r.asked) / work, t0, i));
    if (stopped) break;
    workBefore += sizes[i];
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
  const findings = JSON.parse(api.sweepFindings()) as TargetFinding[];
  post({ type: 'sweep-done', stopped, seconds: (performance.now() - t0) / 1000, findings });
}

async function handle(m: ToWorker) {
  busy = true;
  stopAsked = false;
  try {
    if (m.type === 'run' || m.type === 'sweep') {
      shares = noShares();
      if (poolAsked) await poolSettled();
      else await Promise.race([poolSettled(), new Promise((resolve) => setTimeout(resolve, POOL_WAIT_MS))]);
    }
    if (m.type === 'run') await run(m.study_text, m.backUp ?? false);
    else if (m.type === 'sweep') await sweep(m.study_text);
    else if (m.type === 'report') post({ type: 'report', json: api.reportJson() });
    else if (m.type === 'read-link') {
      const defaults = (JSON.parse(api.readLink('')) as LinkRead).study!;
      post({ type: 'link', read: { ...(JSON.parse(api.readLink(m.query)) as LinkRead), defaults } });
    }
    else if (m.type === 'sweep-csv') post({ type: 'sweep-csv', csv: api.sweepCsv() });
  } finally {
    busy = false;
  }
  const next = queue.shift();
  if (next) void handle(next);
}

function onMessage(e: MessageEvent<ToWorker>) {
  const m = e.data;
  if (m.type === 'parts') {
    const resolve = partsOpening.get(m.id);
    partsOpening.delete(m.id);
    resolve?.(m.ports);
    return;
  }
  if (m.type === 'part-error') {
    partErrors.get(m.id)?.(m.index);
    return;
  }
  if (m.type === 'stop') {
    stopAsked = true;
    pool?.stop();
    return;
  }
  if (m.type === 'workers') {
    const want = Math.max(1, Math.min(8, Math.floor(m.count)));
    poolAsked = true;
    if (want !== poolWanted) {
      poolWanted = want;
      if (api) void buildPool();
    }
    return;
  }
  if (m.type === 'calc' && api) {
    const result = api.calculate(m.alpha, m.byVariables ? 1 : 0, m.variables, m.tests, m.twenty ? 1 : 0);
    post({ type: 'calc', id: m.id, result: JSON.parse(result) as CalcResult });
    return;
  }
  if (m.type === 'calc-start' && api) {
    const start = JSON.parse(api.calculatorFor(m.scope, m.vars)) as { by_variables: boolean; tests: number };
    post({ type: 'calc-start', byVariables: start.by_variables, tests: start.tests });
    return;
  }
  if (m.type === 'help2' && api) {
    post({ type: 'help2', figures: JSON.parse(api.twoTests(m.alpha)) as TwoTestFigures });
    return;
  }
  if (busy || !api) queue.push(m);
  else void handle(m);
}

function startOwner() {
scope.onmessage = onMessage;
compileEngine()
  .then((module) => {
    // (for the page to give the part workers it starts; where the browser
    // cannot pass it on, each loads its own)
    try {
      post({ type: 'engine-module', module });
    } catch {
      // DataCloneError
    }
    return loadEngine(module);
  })
  .then((mod: Engine) => {
    engine = mod;
    const w = (name: string, ret: string | null, args: string[]) => mod.cwrap(name, ret, args);
    api = {
      begin: w('rhox_begin', 'string', ['string']) as (s: string) => string,
      readLink: w('rhox_read_link', 'string', ['string']) as (q: string) => string,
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
      twoTests: w('rhox_two_tests', 'string', ['string']) as (alpha: string) => string,
      calculate: w('rhox_calculate', 'string', ['string', 'number', 'string', 'string', 'number']) as (
        alpha: string,
        byVariables: number,
        variables: string,
        tests: string,
        twenty: number,
      ) => string,
      reportJson: w('rhox_report_json', 'string', []) as () => string,
      sweepCsv: w('rhox_sweep_csv', 'string', []) as () => string,
      sweepFindings: w('rhox_sweep_findings', 'string', []) as () => string,
      calculatorFor: w('rhox_calculator_for', 'string', ['string', 'number']) as (s: string, v: number) => string,
      timeLeft: w('rhox_time_left', 'string', ['number', 'number']) as (elapsed: number, fraction: number) => string,
      buffer: w('rhox_buffer', 'number', ['number']) as (size: number) => number,
      bytes: w('rhox_bytes', 'number', []) as () => number,
      runStart: w('rhox_run_start', 'number', []) as () => number,
      handOut: w('rhox_hand_out', 'number', ['number']) as (count: number) => number,
      pass: w('rhox_hand_out_pass', null, []) as () => void,
      merge: w('rhox_merge', 'number', []) as () => number,
    };
    // The part workers start meanwhile; a run waits for them (a while).
    void buildPool();
    post({ type: 'ready' });
    const next = queue.shift();
    if (next) void handle(next);
  })
  .catch((e: unknown) => post({ type: 'failed', message: String(e) }));
}

// A part engine's functions.
interface PartApi {
  buffer: (size: number) => number;
  bytes: () => number;
  begin: () => number;
  runPart: () => number;
}

// A short run of a new part engine, in chunks as a part takes them, with
// the owner's side too: the walk over each chunk, its merge, and the full
// results at the end. The browser compiles a new engine at once into code
// that runs several times slower, and compiles each hot function again,
// fully, in the background once it has run a while; every engine of the
// page shares that code (they are instances of one compiled module). Started
// now, that is done before the page's first run instead of slowing it (job
// M's first run took 1.10 s with the parts' side warmed alone, 1.02 s with
// the owner's too; the next run 0.93 s). This engine's own run state is
// thrown away: a part uses only its part.
const WARM_UP_SIMS = 1500;
const WARM_UP_CHUNK = 250;
function warmUp(mod: Engine, part: PartApi) {
  const w = (name: string, ret: string | null, args: string[]) => mod.cwrap(name, ret, args);
  const begin = w('rhox_begin', 'string', ['string']) as (s: string) => string;
  const runStart = w('rhox_run_start', 'number', []) as () => number;
  const handOut = w('rhox_hand_out', 'number', ['number']) as (count: number) => number;
  const pass = w('rhox_hand_out_pass', null, []) as () => void;
  const merge = w('rhox_merge', 'number', []) as () => number;
  const results = w('rhox_results', 'string', ['number']) as (full: number) => string;
  // (correlated variables, so that the sample sums take all their steps)
  const study = `vars=7&scope=all&seed=1&sims=${WARM_UP_SIMS}&rho=0.2`;
  if (!(JSON.parse(begin(study)) as Check).ok) return;
  putBytes(mod, part.buffer, takeBytes(mod, part.bytes, runStart()));
  if (part.begin() !== 0) return;
  for (let size = handOut(WARM_UP_CHUNK); size > 0; size = handOut(WARM_UP_CHUNK)) {
    putBytes(mod, part.buffer, takeBytes(mod, part.bytes, size));
    pass();
    putBytes(mod, part.buffer, takeBytes(mod, part.bytes, part.runPart()));
    if (merge() < 0) return;
  }
  results(1);
}

// A part worker: instantiates the engine the owner sends, then runs the
// chunks the owner hands out, in order, and sends each back as the bytes
// rhox_merge takes.
function startPart() {
  let port: MessagePort | null = null;
  const start = (module: WebAssembly.Module | null) => {
    scope.onmessage = null;
    scope.onmessageerror = null;
    const to = port;
    if (!to) return;
    startPartEngine(to, (m, transfer = []) => to.postMessage(m, transfer), module);
  };
  scope.onmessage = (e: MessageEvent<ToPart>) => {
    if (e.data.type === 'part-port') port = e.ports[0] ?? null;
    else if (e.data.type === 'part-engine') start(e.data.module);
  };
  // (a browser that cannot pass the compiled engine on: the part loads its own)
  scope.onmessageerror = () => start(null);
}
function startPartEngine(
  port: MessagePort,
  postPart: (m: FromPart, transfer?: Transferable[]) => void,
  module: WebAssembly.Module | null,
) {
  loadEngine(module)
    .then((mod: Engine) => {
      const part: PartApi = {
        buffer: mod.cwrap('rhox_buffer', 'number', ['number']) as (size: number) => number,
        bytes: mod.cwrap('rhox_bytes', 'number', []) as () => number,
        begin: mod.cwrap('rhox_part_begin', 'number', []) as () => number,
        runPart: mod.cwrap('rhox_part_run', 'number', []) as () => number,
      };
      const { buffer, bytes, begin, runPart } = part;
      warmUp(mod, part);
      let current = -1;
      port.onmessage = (e: MessageEvent<ToPart>) => {
        const m = e.data;
        if (m.type === 'part-engine' || m.type === 'part-port') return; // (not sent here)
        if (m.type === 'part-begin') {
          putBytes(mod, buffer, m.start);
          current = begin() === 0 ? m.run : -1;
          return;
        }
        if (m.run !== current) {
          // (a chunk of a run whose start did not fit)
          postPart({ type: 'part-done', run: m.run, index: m.index, bytes: new ArrayBuffer(0), ms: 0 });
          return;
        }
        const t0 = performance.now();
        putBytes(mod, buffer, m.chunk);
        const size = runPart();
        const out = size > 0 ? takeBytes(mod, bytes, size) : new ArrayBuffer(0);
        postPart({ type: 'part-done', run: m.run, index: m.index, bytes: out, ms: performance.now() - t0 }, [out]);
      };
      postPart({ type: 'part-ready' });
    })
    .catch((e: unknown) => postPart({ type: 'part-failed', message: String(e) }));
}

if (scope.name === PART_NAME) startPart();
else startOwner();
