// The studies the page must run exactly as rhox-batch does: each as the
// URL query of a shared link and as rhox-batch's options.

export interface StudyCase {
  name: string;
  query: string; // without run=1
  kind: 'run' | 'single' | 'sweep' | 'stopped';
}

export const STUDIES: StudyCase[] = [
  { name: 'uniform rho 0, pairs with variable 1', query: 'vars=3&scope=one&rho=0&sims=5000&seed=1', kind: 'run' },
  { name: 'uniform rho .2, all pairs of 7', query: 'vars=7&scope=all&rho=0.2&sims=3000&seed=42', kind: 'run' },
  { name: 'twenty pairs, rho .5', query: 'scope=twenty&rho=0.5&sims=2000&n=40&seed=7', kind: 'run' },
  {
    name: 'typed correlations with procedures',
    query: 'vars=4&scope=all&corr=1-2=0.4&corr=1-3=0.3&corr=2-3=0.35&sims=4000&seed=2026&procedures=1',
    kind: 'run',
  },
  { name: 'means and SDs', query: 'vars=3&scope=all&rho=0.3&mean=2=100&sd=2=15&mean=3=-3&sd=3=0.01&sims=3000&seed=11', kind: 'run' },
  { name: 'alpha .01, n 61 (an odd number of deviates a sample)', query: 'vars=5&scope=one&rho=0.2&n=61&alpha=0.01&sims=3000&seed=99', kind: 'run' },
  { name: 'one-tailed greater', query: 'vars=2&scope=one&rho=0.3&alternative=greater&sims=4000&seed=3', kind: 'run' },
  { name: 'one-tailed less with procedures', query: 'vars=3&scope=all&rho=-0.2&alternative=less&sims=3000&seed=8&procedures=1', kind: 'run' },
  { name: 'single sample', query: 'vars=4&scope=all&rho=0.5&sims=1&seed=12345', kind: 'single' },
  { name: 'sweep over n with a target', query: 'vars=3&scope=one&rho=0.3&sims=1000&seed=5&sweep=n=20:80:20&target=0.8', kind: 'sweep' },
  { name: 'stopped run', query: 'vars=3&scope=all&rho=0.1&sims=1000000&seed=21', kind: 'stopped' },
];

// rhox-batch's options for a query (the keys are its long option names).
export function batchArgs(query: string): string[] {
  const args: string[] = [];
  for (const [k, v] of new URLSearchParams(query)) {
    if (k === 'procedures' || k === 'one-tailed') {
      if (v === '1') args.push(`--${k}`);
    } else args.push(`--${k}`, v);
  }
  return args;
}
