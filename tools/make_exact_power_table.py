#!/usr/bin/env python3
"""Reference values for the exact theory of the correlation test.

Writes tests/stats/exact_power_table.inc: critical r, rejection
probabilities, interval probabilities and densities of the sample correlation
r under bivariate normality, each to 40 digits with mpmath (Debian package
python3-mpmath), rounded to the nearest double. Every input (rho, alpha, the
bounds of r) is the exact value of the double the test hands the program
(mpf of a Python float), not the decimal it is written as: close to |rho| = 1
the power changes far beyond the tests' tolerance between the two (rho =
0.999999 as a double lies 2.9e-17 below the decimal).

The method is independent of the program's: the critical r solves
I_x(nu/2, nu/2) = q for x = (1 - c)/2 (mpmath's betainc, bisection then
Newton), and the probabilities integrate Hotelling's form of the density,
  f(r) = (n-2) G(n-1) / (sqrt(2 pi) G(n-1/2)) (1-rho^2)^((n-1)/2)
         (1-r^2)^((n-4)/2) (1-rho r)^(-(n-3/2)) 2F1(1/2, 1/2; n-1/2; (1+rho r)/2),
over Fisher's z = atanh r (mpmath's hyp2f1 and quad), cut at steps of the
spread 1/sqrt(n-1) around atanh(rho) and at unit steps out to where the tail
is below 1e-40. Each value is computed twice, the second time with the cuts
twice as dense, and the script stops if the two disagree beyond 1e-15
(relative), a thousandth of the tests' tolerance. Each piece is integrated by
Gauss-Legendre quadrature (mpmath's tanh-sinh rule lost digits, about 1e-13,
on the steep far tails of large n).

Run from the repository root: python3 tools/make_exact_power_table.py
It takes about an hour. With --cache FILE the values computed so far are kept
in FILE (JSON) and taken from there on the next run; --shard I/K computes only
every K-th case from the I-th (several processes can share the work, each
with a cache file of its own, given together with --cache A,B,...).
"""

import json
import os
import sys

from mpmath import mp, mpf, atanh, betainc, cosh, findroot, gamma, hyp2f1, inf, pi, quad, sqrt

mp.dps = 40

TWO, GREATER, LESS = "TwoSided", "Greater", "Less"


def critical(n, q):
    """c with P(r > c | rho = 0) = q, as (c, 1 - c)."""
    if q > mpf(1) / 2:
        c, omc = critical(n, 1 - q)
        return -c, 1 + c
    a = mpf(n - 2) / 2
    f = lambda x: betainc(a, a, 0, x, regularized=True) - q
    lo, hi = mpf(0), mpf(1) / 2
    for _ in range(80):
        mid = (lo + hi) / 2
        if f(mid) > 0:
            hi = mid
        else:
            lo = mid
    x = findroot(f, (lo + hi) / 2, solver="newton", tol=mpf(10) ** (-70))
    return 1 - 2 * x, 2 * x


def density_z(z, rho, n):
    """Density of z = atanh r."""
    zeta = atanh(rho)
    one_minus_rho_r = cosh(z - zeta) / (cosh(zeta) * cosh(z))
    front = (n - 2) * gamma(n - 1) / (sqrt(2 * pi) * gamma(n - mpf(1) / 2))
    return (front * (1 - rho**2) ** (mpf(n - 1) / 2) * cosh(z) ** (-(n - 2))
            * one_minus_rho_r ** (-(n - mpf(3) / 2))
            * hyp2f1(mpf(1) / 2, mpf(1) / 2, n - mpf(1) / 2, 1 - one_minus_rho_r / 2))


def cuts(lo, hi, rho, n, dense):
    """Cut points of (lo, hi) in z; lo or hi may be infinite."""
    zeta = atanh(rho)
    spread = 1 / sqrt(n - 1)
    reach = 100 / mpf(n - 2) + 40 * spread
    pts = [zeta + k * spread / dense for k in range(-15 * dense, 15 * dense + 1)]
    pts += [zeta + mpf(k) / dense for k in range(-int(reach * dense) - 1, int(reach * dense) + 2)]
    finite = [p for p in (lo, hi) if p not in (inf, -inf)]
    for p in finite:
        pts += [p + mpf(k) / dense for k in range(-int(reach * dense) - 1, int(reach * dense) + 2)]
        # Steep tails close to a boundary far from the peak: the density
        # changes by a factor of about e per 1/n there.
        pts += [p + sign * spread * mpf(2) ** k / dense for k in range(-10, 5) for sign in (-1, 1)]
        pts += [p + mpf(k) / ((n - 1) * dense) for k in range(-60 * dense, 60 * dense + 1)]
    left = min([zeta] + finite) - reach - 1
    right = max([zeta] + finite) + reach + 1
    inner = sorted(set(p for p in pts if lo < p < hi and left < p < right))
    return [lo if lo != -inf else left] + inner + [hi if hi != inf else right]


def probability_z(lo, hi, rho, n, dense):
    """P(lo < z < hi) with the cuts of the given density."""
    return quad(lambda z: density_z(z, rho, n), cuts(lo, hi, rho, n, dense), method="gauss-legendre")


def checked(what, compute):
    """compute(dense) for dense = 1 and 2, which must agree."""
    values = [compute(d) for d in (1, 2)]
    if abs(values[0] - values[1]) > mpf(10) ** -15 * abs(values[1]):
        sys.exit(f"no agreement: {what}: {values}")
    return values[1]


def z_of(c):
    if c <= -1:
        return -inf
    if c >= 1:
        return inf
    return atanh(c)


def power(rho, n, alpha, tail):
    rho, alpha = mpf(rho), mpf(alpha)
    if tail == TWO:
        c, _ = critical(n, alpha / 2)
        return checked((rho, n, alpha, tail), lambda d: probability_z(atanh(c), inf, rho, n, d) +
                       probability_z(-inf, -atanh(c), rho, n, d))
    c, _ = critical(n, alpha)
    if tail == GREATER:
        return checked((rho, n, alpha, tail), lambda d: probability_z(atanh(c), inf, rho, n, d))
    return checked((rho, n, alpha, tail), lambda d: probability_z(-inf, -atanh(c), rho, n, d))


def interval(lo, hi, rho, n):
    return checked((lo, hi, rho, n), lambda d: probability_z(z_of(mpf(lo)), z_of(mpf(hi)), mpf(rho), n, d))


def density(r, rho, n):
    r = mpf(r)
    return density_z(atanh(r), mpf(rho), n) / (1 - r * r)


ALPHA_MIN = 0.0001
TINY = 0.0001 / 21  # the smallest Bonferroni level: alpha 0.0001 over 21 tests

CRITICAL_CASES = [(n, a, TWO) for n in (3, 4, 5, 28, 100, 2000) for a in (TINY, ALPHA_MIN, 0.05, 0.5, 0.9999)]
CRITICAL_CASES += [(n, a, t) for n in (3, 28, 2000) for a in (0.05, 0.5, 0.9999) for t in (GREATER, LESS)]

POWER_CASES = [
    # Sample sizes for power .8 at rho .5, .3, .1 (two-sided alpha .05):
    # 29, 84 and 782, and one less.
    (0.5, 29, 0.05, TWO), (0.5, 28, 0.05, TWO),
    (0.3, 84, 0.05, TWO), (0.3, 83, 0.05, TWO),
    (0.1, 782, 0.05, TWO), (0.1, 781, 0.05, TWO),
    (0.3, 50, 0.05, TWO),
]
for rho in (0.001, 0.1, 0.3, 0.5, 0.9, 0.9999, 0.99999, 0.999999, -0.3):
    for n in (3, 28, 2000):
        POWER_CASES.append((rho, n, 0.05, TWO))
POWER_CASES += [
    (0.2, 4, 0.05, TWO), (0.2, 5, 0.05, TWO), (0.7, 10, 0.01, TWO), (0.2, 100, 0.01, TWO),
    (0.05, 500, 0.05, TWO), (0.02, 2000, 0.05, TWO),
    (0.5, 28, ALPHA_MIN, TWO), (0.5, 28, TINY, TWO), (0.5, 28, 0.9999, TWO), (0.2, 28, 0.05 / 21, TWO),
    (0.999999, 3, ALPHA_MIN, TWO), (0.999999, 3, TINY, TWO), (0.99999, 5, TINY, TWO),
    (0.9999, 4, 0.9999, TWO), (0.001, 2000, TINY, TWO), (0.001, 3, TINY, TWO), (0.1, 2000, TINY, TWO),
    (0.3, 28, 0.05, GREATER), (0.3, 28, 0.05, LESS), (-0.3, 28, 0.05, GREATER),
    (0.3, 100, 0.05, LESS), (0.5, 2000, 0.05, LESS), (0.5, 300, TINY, LESS),
    (0.5, 28, 0.9999, GREATER), (-0.5, 28, 0.9999, GREATER), (0.9, 3, 0.6, GREATER),
    (0.999999, 3, 0.05, LESS), (0.999999, 3, 0.05, GREATER), (0.001, 28, 0.05, GREATER),
    (0.001, 28, 0.05, LESS), (0.2, 2000, TINY, GREATER), (-0.9999, 10, ALPHA_MIN, LESS),
    (0.99999, 2000, 0.9999, LESS),
]
# Close to |rho| = 1, where r piles up against 1 (most of it within a few
# 1 - rho of r = 1 at small n): both tails at small n, and the far tail of
# the wrong direction, down to about 1e-300, at larger n.
POWER_CASES += [
    (0.99999, 4, TINY, TWO), (0.99999, 4, 0.9999, LESS), (0.99999, 5, 0.05, LESS), (0.99999, 6, ALPHA_MIN, TWO),
    (0.999995, 3, ALPHA_MIN, TWO), (0.999995, 3, TINY, GREATER), (0.999995, 4, ALPHA_MIN, GREATER),
    (0.999995, 6, TINY, TWO), (0.999997, 3, 0.001, TWO), (0.999997, 8, 0.9999, LESS),
    (0.999999, 3, ALPHA_MIN, GREATER), (0.999999, 3, ALPHA_MIN, LESS), (0.999999, 3, TINY, GREATER),
    (0.999999, 4, ALPHA_MIN, TWO), (0.999999, 4, TINY, LESS), (0.999999, 5, TINY, TWO), (0.999999, 6, ALPHA_MIN, GREATER),
    (-0.999999, 3, ALPHA_MIN, LESS), (-0.999999, 4, ALPHA_MIN, TWO), (-0.99999, 4, 0.05, TWO),
    (-0.999995, 5, ALPHA_MIN, GREATER),
    (0.99999, 10, 0.05, LESS), (0.99999, 28, 0.05, LESS), (0.999999, 28, TINY, LESS), (0.999999, 28, 0.9999, LESS),
    (0.999995, 100, 0.05, LESS), (0.999999, 100, 0.9999, LESS), (-0.999999, 100, ALPHA_MIN, GREATER),
    (0.99999, 2000, ALPHA_MIN, TWO), (0.999999, 2000, TINY, GREATER), (0.999999, 2000, ALPHA_MIN, TWO),
    (-0.999999, 2000, 0.05, GREATER),
    # The double next above 0.999999 (the decimal lies between the two): 1 - rho
    # differs by 1.1e-10 (relative), the power by some 1e-11 at n = 3 and 1e-9
    # in the far tail at n = 28, so 1 - rho must keep every bit of rho.
    (0.9999990000000001, 3, ALPHA_MIN, TWO), (0.9999990000000001, 28, TINY, LESS),
]

INTERVAL_CASES = [
    (0.2, 0.3, 0.5, 28), (-1.0, -0.5, 0.5, 28), (-0.05, 0.05, 0.0, 2000), (0.999, 1.0, 0.9999, 3),
    (0.1, 0.2, -0.3, 10), (-0.2, 0.6, 0.4, 100), (0.37, 0.38, 0.0, 28), (-1.0, 0.0, 0.9, 5),
    (0.9, 0.95, 0.95, 2000), (-0.999, 0.999, 0.2, 3),
]

DENSITY_CASES = [
    (0.3, 0.5, 28), (0.0, 0.9, 5), (-0.5, 0.3, 10), (0.1, 0.1, 2000), (0.9999, 0.9999, 3),
    (-0.9, 0.9, 4), (0.6, 0.0, 28), (0.5, -0.2, 100),
]


def num(x):
    return repr(float(x))


class Cache:
    """Computed values by case, optionally kept in JSON files."""

    def __init__(self, files, shard):
        self.files = files
        self.values = {}
        for name in files:
            if os.path.exists(name):
                with open(name) as f:
                    self.values.update(json.load(f))
        self.shard = shard
        self.count = 0

    def get(self, key, compute):
        key = repr(key)
        index = self.count
        self.count += 1
        if key not in self.values:
            if self.shard and index % self.shard[1] != self.shard[0]:
                return None
            self.values[key] = str(compute())
            print(key, self.values[key], file=sys.stderr, flush=True)
            if self.files:
                with open(self.files[0], "w") as f:
                    json.dump(self.values, f, indent=0)
        return mpf(self.values[key])


def main():
    files, shard = [], None
    args = sys.argv[1:]
    while args:
        if args[0] == "--cache":
            files = args[1].split(",")
        elif args[0] == "--shard":
            i, k = args[1].split("/")
            shard = (int(i), int(k))
        else:
            sys.exit(f"unknown argument {args[0]}")
        args = args[2:]
    cache = Cache(files, shard)
    rows = {"critical": [], "power": [], "interval": [], "density": []}
    for n, a, t in CRITICAL_CASES:
        q = mpf(a) / 2 if t == TWO else mpf(a)
        c = cache.get(("critical", n, a, t), lambda: critical(n, q)[0])
        if c is not None:
            rows["critical"].append(f"    {{{n}, {num(a)}, Tail::{t}, {num(-c if t == LESS else c)}}},")
    for rho, n, a, t in POWER_CASES:
        p = cache.get(("power", rho, n, a, t), lambda: power(rho, n, a, t))
        if p is not None:
            rows["power"].append(f"    {{{num(rho)}, {n}, {num(a)}, Tail::{t}, {num(p)}}},")
    for lo, hi, rho, n in INTERVAL_CASES:
        p = cache.get(("interval", lo, hi, rho, n), lambda: interval(lo, hi, rho, n))
        if p is not None:
            rows["interval"].append(f"    {{{num(lo)}, {num(hi)}, {num(rho)}, {n}, {num(p)}}},")
    for r, rho, n in DENSITY_CASES:
        f = cache.get(("density", r, rho, n), lambda: density(r, rho, n))
        if f is not None:
            rows["density"].append(f"    {{{num(r)}, {num(rho)}, {n}, {num(f)}}},")
    if shard:
        return
    out = ["// Generated by tools/make_exact_power_table.py (mpmath, 40 digits); do not edit.",
           "// Critical r: {n, alpha, tail, c}.",
           "const CriticalCase kCriticalCases[] = {"] + rows["critical"] + ["};"]
    out += ["// Rejection probabilities: {rho, n, alpha, tail, probability}.",
            "const PowerCase kPowerCases[] = {"] + rows["power"] + ["};"]
    out += ["// P(lo < r < hi): {lo, hi, rho, n, probability}.",
            "const IntervalCase kIntervalCases[] = {"] + rows["interval"] + ["};"]
    out += ["// Densities of r: {r, rho, n, density}.",
            "const DensityCase kDensityCases[] = {"] + rows["density"] + ["};"]
    with open("tests/stats/exact_power_table.inc", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
