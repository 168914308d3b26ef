// Messages between the page and the worker that runs the engine.
import type { Study } from './study';

// A figure of the engine's results: its value, Monte Carlo error, the value
// theory expects (exact or the independent-tests approximation) and the
// engine's verdict on it (outside: null where there is none).
interface Judged {
  expected?: number | null;
  kind?: '' | 'exact' | 'approximation';
  outside?: boolean | null;
}

export interface Estimate extends Judged {
  count: number;
  p: number;
  se: number;
  lo: number;
  hi: number;
}

export interface MeanEstimate extends Judged {
  mean: number;
  se: number;
  lo: number;
  hi: number;
}

export interface PairResult {
  index: number;
  label: string;
  rho: number;
  rejects: number;
  bonf_rejects: number;
  prop?: number;
  bonf_prop?: number;
  r?: number;
  p?: number;
  est?: Estimate;
  bonf_est?: Estimate;
  histogram?: number[];
}

export interface FamilyResult {
  key: 'any' | 'one' | 'all';
  est: Estimate;
  bonf_est: Estimate;
}

export interface ProcedureResult {
  key: string;
  name: string;
  promise: number; // 0 nothing, 1 FWER, 2 FWER (independent), 3 FDR (independent)
  rejects: number[];
  family_wise: Estimate;
  false_any: Estimate;
  fdr: MeanEstimate;
  power: MeanEstimate | null;
  all_effects: Estimate | null;
}

export interface RunResults {
  asked: number;
  done: number;
  running: boolean;
  n: number;
  alpha: number;
  bonf_alpha: number;
  num_tests: number;
  vars: number;
  seed: number;
  run_seed: number;
  prev_run_seed: number;
  single_runs: number;
  alternative: string;
  fw: [number, number, number];
  bonf_fw: [number, number, number];
  num_effects: number;
  effects: [number, number, number, number]; // any, all, bonf any, bonf all
  effect_est?: [Estimate, Estimate, Estimate, Estimate]; // the same as rates, once finished
  pairs: PairResult[];
  family?: FamilyResult[];
  verdict_note?: string; // beside the verdicts: why a few fall outside by chance
  family_note?: string; // what the family's approximation is, when it is one
  critical?: { alpha: number; bonf: number };
  procedures?: ProcedureResult[];
}

// Where one power curve of a sweep stands against the target power, in the
// engine's words.
export interface TargetFinding {
  status: 'reached' | 'at_or_below' | 'not_reached' | 'not_determined' | 'no_effects';
  text: string;
}

export interface Check {
  ok: boolean;
  messages: string[];
  focus: string;
  sizes: number[]; // a sweep's sample sizes, ascending
  seed: string;
  num_tests: number;
  vars: number;
  bonf_alpha?: number;
}

export interface SweepPointResult {
  n: number;
  results: RunResults;
  exact: { rho: number; alpha: number; bonf: number }[]; // per distinct tested rho
}

// A link read by the engine (rhox_read_link): the study it gives, or why
// it gives none, naming the option; with the defaults of a study.
export interface LinkRead {
  ok: boolean;
  message: string;
  option: string;
  run: boolean;
  workers: string;
  study?: Study;
  defaults: Study;
}

// The family-wise calculator's Calculate, by the engine.
export interface CalcResult {
  ok: boolean;
  message: string;
  field: '' | 'alpha' | 'variables' | 'tests';
  tests: number;
  rate: number;
}

// The two-test help's figures, by the engine (ok false: alpha is no number).
export interface TwoTestFigures {
  ok: boolean;
  a: number;
  b: number;
  cells: [number, number, number, number];
  at_least_one: number;
  exactly_one: number;
}

export type ToWorker =
  | { type: 'run'; study_text: string; backUp?: boolean }
  | { type: 'read-link'; query: string }
  | { type: 'sweep'; study_text: string }
  | { type: 'stop' }
  | { type: 'calc'; id: number; alpha: string; byVariables: boolean; variables: string; tests: string; twenty: boolean }
  | { type: 'calc-start'; scope: string; vars: number }
  | { type: 'help2'; alpha: string }
  | { type: 'report' }
  | { type: 'sweep-csv' }
  // How many engine workers share a run (1: the worker's own engine alone);
  // without it, one per processor core, at most 8.
  | { type: 'workers'; count: number }
  // The part workers asked for with 'start-parts' id: one end of a channel to
  // each (fewer where the page could not start them all).
  | { type: 'parts'; id: number; ports: MessagePort[] }
  // Part worker `index` of 'start-parts' id raised an error.
  | { type: 'part-error'; id: number; index: number };

// Who ran a run's simulations (a sweep's, all its points'): the merged
// simulations of each part worker of the pool that took the run (none
// without one), and those the worker that owns the run ran itself; and
// where the time went, in milliseconds: `run` from the first chunk to the
// last merged, `parts` each part worker's time in its merged chunks (its
// own clock, from the chunk's bytes in to the result's bytes out), `own`
// the owner's in the chunks it ran itself, `handOut` its time handing out
// chunks and walking the generator over them, `merge` its time merging.
// (What bench/web_workers reports; the page shows none of it.)
export interface RunShares {
  parts: number[];
  own: number;
  ms: { run: number; parts: number[]; own: number; handOut: number; merge: number };
}

export type FromWorker =
  | { type: 'ready' }
  | { type: 'failed'; message: string }
  | { type: 'checked'; check: Check }
  // left: the time the run still needs, in words ('' for no estimate yet)
  | { type: 'progress'; results: RunResults; fraction: number; left: string; point?: number; shares: RunShares }
  | { type: 'done'; results: RunResults; stopped: boolean; seconds: number; shares: RunShares }
  | { type: 'sweep-point'; index: number; point: SweepPointResult }
  | { type: 'sweep-done'; stopped: boolean; seconds: number; findings: TargetFinding[] }
  | { type: 'calc'; id: number; result: CalcResult }
  | { type: 'calc-start'; byVariables: boolean; tests: number }
  | { type: 'help2'; figures: TwoTestFigures }
  | { type: 'report'; json: string }
  | { type: 'sweep-csv'; csv: string }
  | { type: 'link'; read: LinkRead }
  // The engine this worker compiled, for the page to give the part workers
  // it starts (sent once, before 'ready').
  | { type: 'engine-module'; module: WebAssembly.Module }
  // Part workers for a run to share, started by the page (in Firefox a worker
  // started from a worker now and then never starts): answered with 'parts'.
  | { type: 'start-parts'; id: number; count: number }
  // Ends part worker `index` of 'start-parts' id, or all of them.
  | { type: 'close-parts'; id: number; index?: number };

// The name the page starts a part worker under (the same script as the
// engine worker's).
export const PART_NAME = 'rhox-part';

// Between the worker that owns the run and the workers that run parts of it.
export type ToPart =
  // From the page: the part's end of its channel to the engine worker (the
  // message's port), then the engine the engine worker compiled (null where
  // the browser could not pass it on: the part worker then loads it itself).
  // Everything else comes through the channel.
  | { type: 'part-port' }
  | { type: 'part-engine'; module: WebAssembly.Module | null }
  // The run's study and tested pairs.
  | { type: 'part-begin'; run: number; start: ArrayBuffer }
  // A chunk of the run: its first simulation, size and the generator as it
  // stands before it (rhox_hand_out's bytes).
  | { type: 'part-run'; run: number; index: number; chunk: ArrayBuffer };

export type FromPart =
  | { type: 'part-ready' }
  | { type: 'part-failed'; message: string }
  // The generator after the chunk, its tallies, last sample, procedures and
  // r values, for rhox_merge;
  // ms: the time it took.
  | { type: 'part-done'; run: number; index: number; bytes: ArrayBuffer; ms: number };
