// The study: what the page's fields hold, its URL form (the batch tool's
// long options as query keys) and the option lines the engine reads.

export type Scope = 'all' | 'one' | 'twenty';
export type Alternative = 'two-sided' | 'greater' | 'less';

export const MAX_VARS = 7;

export interface PairInfo {
  index: number;
  lo: number;
  hi: number;
  label: string;
}

// The 21 pairs, numbered row by row: 1-2, 1-3, ..., 1-7, 2-3, ..., 6-7.
export const PAIRS: PairInfo[] = (() => {
  const out: PairInfo[] = [];
  for (let i = 1; i <= 6; i++)
    for (let j = i + 1; j <= 7; j++) out.push({ index: out.length, lo: i, hi: j, label: `${i}-${j}` });
  return out;
})();

export function pairIndex(i: number, j: number): number {
  return ((i - 1) * (14 - i)) / 2 + (j - i - 1);
}

export interface Study {
  vars: number;
  scope: Scope;
  n: string;
  alpha: string;
  sims: string;
  seed: string;
  mean: string[]; // by variable, 7
  sd: string[]; // by variable, 7
  corr: string[]; // by pair index, 21
  alternative: Alternative;
  procedures: boolean;
  sweep: string; // "n=FROM:TO:STEP" or "n=N1,N2,..."; empty: no sweep
  target: string; // power target of a sweep; empty: none
}

export function defaultStudy(): Study {
  return {
    vars: 3,
    scope: 'one',
    n: '28',
    alpha: '0.05',
    sims: '10000',
    seed: '',
    mean: Array(MAX_VARS).fill('0.0'),
    sd: Array(MAX_VARS).fill('1.0'),
    corr: Array(PAIRS.length).fill('0.0'),
    alternative: 'two-sided',
    procedures: false,
    sweep: '',
    target: '',
  };
}

// Pairs whose variables are in use.
export function pairsInUse(vars: number): PairInfo[] {
  return PAIRS.filter((p) => p.hi <= vars);
}

// The pairs tested, in the engine's order: 1-2 first, then by higher and
// lower variable.
export function testedPairs(scope: Scope, vars: number): PairInfo[] {
  const out = [PAIRS[0]];
  for (let j = 3; j <= vars; j++)
    for (let i = 1; i < j; i++) {
      if (scope === 'one' && i !== 1) continue;
      if (scope === 'twenty' && i === 6 && j === 7) continue;
      out.push(PAIRS[pairIndex(i, j)]);
    }
  return out;
}

export interface QueryResult {
  study: Study;
  run: boolean;
  errors: string[]; // keys that could not be read, in words
}

function sameNumber(a: string, b: string): boolean {
  const x = Number(a.trim()),
    y = Number(b.trim());
  return a.trim() !== '' && b.trim() !== '' && Number.isFinite(x) && x === y;
}

// Reads a URL query: vars, scope, n, alpha, sims, seed, rho, sweep, target
// take a value; corr=I-J=V, mean=K=V and sd=K=V repeat; alternative,
// one-tailed=1, procedures=1 and run=1.
export function studyFromQuery(query: string): QueryResult {
  const q = new URLSearchParams(query);
  const st = defaultStudy();
  const errors: string[] = [];
  const vars = q.get('vars');
  if (vars !== null) {
    const v = Number(vars);
    if (Number.isInteger(v) && v >= 2 && v <= MAX_VARS) st.vars = v;
    else errors.push(`vars=${vars}: a whole number from 2 to 7`);
  }
  const scope = q.get('scope');
  if (scope !== null) {
    if (scope === 'all' || scope === 'one' || scope === 'twenty') st.scope = scope;
    else errors.push(`scope=${scope}: all, one or twenty`);
  }
  if (st.scope === 'twenty') st.vars = MAX_VARS;
  for (const key of ['n', 'alpha', 'sims', 'seed', 'sweep', 'target'] as const) {
    const v = q.get(key);
    if (v !== null) st[key] = v;
  }
  const rho = q.get('rho');
  if (rho !== null) st.corr = st.corr.map(() => rho);
  for (const c of q.getAll('corr')) {
    const m = /^([1-7])-([1-7])=(.*)$/.exec(c);
    if (!m || Number(m[1]) >= Number(m[2])) {
      errors.push(`corr=${c}: I-J=VALUE with 1 <= I < J <= 7`);
      continue;
    }
    st.corr[pairIndex(Number(m[1]), Number(m[2]))] = m[3];
  }
  for (const key of ['mean', 'sd'] as const) {
    for (const c of q.getAll(key)) {
      const m = /^([1-7])=(.*)$/.exec(c);
      if (!m) {
        errors.push(`${key}=${c}: K=VALUE with K from 1 to 7`);
        continue;
      }
      st[key][Number(m[1]) - 1] = m[2];
    }
  }
  const alt = q.get('alternative');
  if (alt !== null) {
    if (alt === 'two-sided' || alt === 'greater' || alt === 'less') st.alternative = alt;
    else errors.push(`alternative=${alt}: two-sided, greater or less`);
  }
  if (q.get('one-tailed') === '1') st.alternative = 'greater';
  if (q.get('procedures') === '1') st.procedures = true;
  return { study: st, run: q.get('run') === '1', errors };
}

// The study as a URL query, in the batch tool's option order; only what
// differs from the defaults, the correlations as rho when all in use agree.
export function studyToQuery(st: Study): string {
  const d = defaultStudy();
  const q = new URLSearchParams();
  if (st.scope === 'twenty') q.append('scope', 'twenty');
  else {
    q.append('vars', String(st.vars));
    q.append('scope', st.scope);
  }
  if (st.sweep.trim() === '') q.append('n', st.n.trim());
  q.append('alpha', st.alpha.trim());
  q.append('sims', st.sims.trim());
  if (st.seed.trim() !== '') q.append('seed', st.seed.trim());
  const used = pairsInUse(st.vars);
  const first = st.corr[used[0].index].trim();
  const uniform = used.every((p) => st.corr[p.index].trim() === first);
  if (uniform) q.append('rho', first);
  else for (const p of used) q.append('corr', `${p.label}=${st.corr[p.index].trim()}`);
  for (let k = 0; k < st.vars; k++)
    if (!sameNumber(st.mean[k], d.mean[k])) q.append('mean', `${k + 1}=${st.mean[k].trim()}`);
  for (let k = 0; k < st.vars; k++)
    if (!sameNumber(st.sd[k], d.sd[k])) q.append('sd', `${k + 1}=${st.sd[k].trim()}`);
  if (st.alternative !== 'two-sided') q.append('alternative', st.alternative);
  if (st.procedures) q.append('procedures', '1');
  if (st.sweep.trim() !== '') q.append('sweep', st.sweep.trim());
  if (st.target.trim() !== '') q.append('target', st.target.trim());
  return q.toString().replace(/%3D/g, '=').replace(/%2C/g, ',').replace(/%3A/g, ':');
}

// The study as the engine's option lines (every field in use).
export function engineStudyText(st: Study, autoSeed: boolean): string {
  const lines = [
    `vars=${st.vars}`,
    `scope=${st.scope}`,
    `alternative=${st.alternative}`,
    `procedures=${st.procedures ? 1 : 0}`,
    `auto_seed=${autoSeed ? 1 : 0}`,
    `n=${st.n}`,
    `alpha=${st.alpha}`,
    `sims=${st.sims}`,
    `seed=${st.seed}`,
  ];
  for (const p of pairsInUse(st.vars)) lines.push(`corr=${p.label}=${st.corr[p.index]}`);
  for (let k = 0; k < st.vars; k++) lines.push(`mean=${k + 1}=${st.mean[k]}`, `sd=${k + 1}=${st.sd[k]}`);
  return lines.map((l) => l.replace(/\n/g, ' ')).join('\n');
}
