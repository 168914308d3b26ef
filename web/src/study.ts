// The study: what the page's fields hold, and its URL form (the batch tool's
// long options as query keys), which the engine reads.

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

function sameNumber(a: string, b: string): boolean {
  const x = Number(a.trim()),
    y = Number(b.trim());
  return a.trim() !== '' && b.trim() !== '' && Number.isFinite(x) && x === y;
}

// The study as a URL query, in the batch tool's option order; only what
// differs from the defaults `d` (the engine's), the correlations as rho when
// all in use agree. The engine reads it back (rhox_read_link).
export function studyToQuery(st: Study, d: Study): string {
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

// The study as the engine reads the page's fields: a query of every field
// in use (rhox_begin).
export function engineStudyText(st: Study, autoSeed: boolean): string {
  const q = new URLSearchParams();
  q.append('vars', String(st.vars));
  q.append('scope', st.scope);
  q.append('alternative', st.alternative);
  q.append('procedures', st.procedures ? '1' : '0');
  q.append('auto_seed', autoSeed ? '1' : '0');
  q.append('n', st.n);
  q.append('alpha', st.alpha);
  q.append('sims', st.sims);
  q.append('seed', st.seed);
  for (const p of pairsInUse(st.vars)) q.append('corr', `${p.label}=${st.corr[p.index]}`);
  for (let k = 0; k < st.vars; k++) {
    q.append('mean', `${k + 1}=${st.mean[k]}`);
    q.append('sd', `${k + 1}=${st.sd[k]}`);
  }
  return q.toString();
}
