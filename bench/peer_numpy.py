#!/usr/bin/env python3
"""The Monte Carlo study of rhox-batch written the way one would in numpy/scipy,
as the peer that bench/compare times rhox-batch against.

Same study: VARS variables with population correlation RHO between every pair,
samples of size N, every pair tested (H0: rho = 0, two-tailed, t with N - 2
degrees of freedom), rejections counted per pair at ALPHA and at the Bonferroni
level ALPHA / k, and per sample (at least one, exactly one, all). Its own
generator (numpy's PCG64), so the counts agree with rhox-batch's in
distribution, not to the bit.

Usage: peer_numpy.py VARS N SIMS RHO [ALPHA] [SEED]
Prints the tallies and, last, "elapsed SECONDS" for the study alone (the
interpreter's start-up and the imports are not counted).
"""
import sys
import time

import numpy as np
from scipy import special


def study(p, n, sims, rho, alpha, seed):
    rng = np.random.default_rng(seed)
    corr = np.full((p, p), rho)
    np.fill_diagonal(corr, 1.0)
    factor = np.linalg.cholesky(corr)
    mean = np.zeros(p)
    sd = np.ones(p)
    lo, hi = np.triu_indices(p, 1)
    k = len(lo)
    df = n - 2
    bonf = alpha / k
    rejects = np.zeros(k, dtype=np.int64)
    bonf_rejects = np.zeros(k, dtype=np.int64)
    family = np.zeros(3, dtype=np.int64)       # any, one, all at alpha
    bonf_family = np.zeros(3, dtype=np.int64)  # the same at alpha / k
    # Samples in chunks of about 4 million values (32 MB of deviates).
    chunk = max(1, 4_000_000 // (n * p))
    done = 0
    while done < sims:
        m = min(chunk, sims - done)
        z = rng.standard_normal((m, n, p))
        x = z @ factor.T * sd + mean
        x -= x.mean(axis=1, keepdims=True)
        cross = np.einsum('sni,snj->sij', x, x)          # sums of products, m x p x p
        ss = np.sqrt(np.diagonal(cross, axis1=1, axis2=2))
        r = cross[:, lo, hi] / (ss[:, lo] * ss[:, hi])    # m x k
        r = np.clip(r, -1.0, 1.0)
        t2 = df * r * r / np.maximum(1.0 - r * r, 1e-300)
        pv = special.betainc(0.5 * df, 0.5, df / (df + t2))  # two-tailed p of t
        for level, counts, fam in ((alpha, rejects, family), (bonf, bonf_rejects, bonf_family)):
            sig = pv < level
            counts += sig.sum(axis=0)
            per_sample = sig.sum(axis=1)
            fam[0] += np.count_nonzero(per_sample > 0)
            fam[1] += np.count_nonzero(per_sample == 1)
            fam[2] += np.count_nonzero(per_sample == k)
        done += m
    return lo, hi, rejects, bonf_rejects, family, bonf_family


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    p, n, sims = int(argv[1]), int(argv[2]), int(argv[3])
    rho = float(argv[4])
    alpha = float(argv[5]) if len(argv) > 5 else 0.05
    seed = int(argv[6]) if len(argv) > 6 else 1
    if not (2 <= p <= 7 and p + 1 <= n <= 2000 and 1 <= sims and 0.0001 <= alpha <= 0.9999):
        sys.stderr.write("peer_numpy: parameters out of range\n")
        return 2
    start = time.perf_counter()
    lo, hi, rejects, bonf_rejects, family, bonf_family = study(p, n, sims, rho, alpha, seed)
    elapsed = time.perf_counter() - start
    print(f"{p} variables, sample size {n}, {sims} simulations, rho {rho}, alpha {alpha}")
    for i, j, a, b in zip(lo, hi, rejects, bonf_rejects):
        print(f"{i + 1}-{j + 1} {a} {a / sims:.4f} {b} {b / sims:.4f}")
    for name, a, b in zip(("any", "one", "all"), family, bonf_family):
        print(f"{name} {a} {a / sims:.4f} {b} {b / sims:.4f}")
    print(f"elapsed {elapsed:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
