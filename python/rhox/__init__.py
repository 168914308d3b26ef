"""RHOX from Python: Monte Carlo studies of Pearson correlation tests, with
family-wise figures and multiple-testing procedures, and the exact theory of
one test.

A study takes rhox-batch's options as keyword arguments and returns what
``rhox-batch --format json --details --procedures`` prints for them, as a
dict: the same core computes it, so the numbers are rhox-batch's to the bit.

>>> import rhox
>>> res = rhox.run(vars=7, scope="all", n=28, sims=10000, seed=1)
>>> res["family_wise"]["any"]["alpha"]["proportion"]     # doctest: +SKIP
0.6597
>>> rhox.exact_power(n=84, rho=0.3, alpha=0.05)             # doctest: +ELLIPSIS
0.80033...
>>> rhox.sample_size(rho=0.3, power=0.8, alpha=0.05)
84

Runs go on a thread of their own without the GIL; Ctrl-C (KeyboardInterrupt)
stops them. Bad arguments raise ValueError with rhox-batch's message.
"""

import json
import numbers
from collections.abc import Iterable, Mapping

from . import _core
from .frames import pairs_frame, points_frame, procedure_pairs_frame, procedures_frame

__version__ = _core.__version__

__all__ = [
    "run",
    "sweep",
    "exact_power",
    "sample_size",
    "options",
    "pairs_frame",
    "procedures_frame",
    "procedure_pairs_frame",
    "points_frame",
]

# Options whose value is a whole number: a float such as 1e5 is written as one.
_WHOLE = {"vars", "n", "sims", "seed"}


def _text(name, value):
    """An option's value as rhox-batch reads it; a float is written so that it
    reads back as the same double."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        raise TypeError(f"{name} takes a number, not {value!r}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        x = float(value)
        if name in _WHOLE and x.is_integer():
            return str(int(x))
        return repr(x)
    raise TypeError(f"{name} takes a number or a text, not {type(value).__name__}")


def _pair_key(key):
    """ "1-2", or a pair of variable numbers such as (1, 2)."""
    if isinstance(key, str):
        return key
    if isinstance(key, tuple) and len(key) == 2:
        return f"{_text('corr', key[0])}-{_text('corr', key[1])}"
    raise TypeError(f"corr takes pairs such as '1-2' or (1, 2) as keys, not {key!r}")


def _assignments(name, values, key):
    if values is None:
        return []
    if not isinstance(values, Mapping):
        raise TypeError(f"{name} takes a dict, e.g. {{'1-2': 0.3}} or {{2: 100}}")
    out = []
    for k, v in values.items():
        out += [f"--{name}", f"{key(k)}={_text(name, v)}"]
    return out


def options(*, vars=None, scope=None, n=None, alpha=None, sims=None, seed=None, rho=None, corr=None,
            mean=None, sd=None, alternative=None, one_tailed=False, procedures=True, sweep=None,
            target=None):
    """The rhox-batch command-line arguments of a study, as run() and sweep()
    pass them (without the report's --format json --details).

    ``corr`` maps pairs ("1-2" or (1, 2)) to population correlations; ``mean``
    and ``sd`` map variable numbers to means and SDs; ``sweep`` is
    rhox-batch's "n=FROM:TO:STEP" or "n=N1,N2,...". Arguments left at None
    take rhox-batch's defaults (a seed left out is drawn from the clock)."""
    args = []
    for name, value in (("vars", vars), ("scope", scope), ("n", n), ("alpha", alpha), ("sims", sims),
                        ("seed", seed), ("rho", rho), ("alternative", alternative), ("sweep", sweep),
                        ("target", target)):
        if value is not None:
            args += [f"--{name}", _text(name, value)]
    args += _assignments("corr", corr, _pair_key)
    args += _assignments("mean", mean, lambda k: _text("mean", k))
    args += _assignments("sd", sd, lambda k: _text("sd", k))
    if one_tailed:
        args.append("--one-tailed")
    if procedures:
        args.append("--procedures")
    return args


def _report(args):
    return json.loads(_core.run_options(args + ["--format", "json", "--details"]))


def run(*, vars=None, scope=None, n=None, alpha=None, sims=None, seed=None, rho=None, corr=None, mean=None,
        sd=None, alternative=None, one_tailed=False, procedures=True):
    """Runs a study and returns its results: json.loads of
    ``rhox-batch --format json --details --procedures`` for the same options.

    vars: number of variables, 2..7 (default 3).
    scope: "all", "one" (the pairs with variable 1, the default) or "twenty".
    n: sample size (default 28).  alpha: per-test level (default 0.05).
    sims: number of simulations (default 10000); with 1, each pair's r and p
        are in "last_sample".
    seed: integer seed; the same seed gives the same run to the bit. Left out,
        a seed is drawn and reported ("random_seed": true).
    rho: population correlation of every pair (default 0).
    corr: {"1-2": 0.3, ...} correlations of single pairs (over rho).
    mean, sd: {2: 100, ...} per variable (default 0 and 1).
    alternative: "two-sided" (default), "greater" or "less".
    one_tailed: the same as alternative="greater".
    procedures: also decide every sample under none, Bonferroni, Sidak, Holm,
        Hochberg and Benjamini-Hochberg (default True; "procedures" is None
        without them).

    The results' pairs and procedures become DataFrames with pairs_frame(),
    procedures_frame() and procedure_pairs_frame() when pandas is installed.
    """
    return _report(options(vars=vars, scope=scope, n=n, alpha=alpha, sims=sims, seed=seed, rho=rho, corr=corr,
                           mean=mean, sd=sd, alternative=alternative, one_tailed=one_tailed,
                           procedures=procedures))


def _sizes(n):
    if isinstance(n, str):
        return n if n.startswith("n=") else "n=" + n
    if isinstance(n, Iterable):
        return "n=" + ",".join(_text("n", k) for k in n)
    raise TypeError("n takes the sample sizes: a list such as [20, 40, 60], a range or 'FROM:TO:STEP'")


def sweep(n, *, target=None, vars=None, scope=None, alpha=None, sims=None, seed=None, rho=None, corr=None,
          mean=None, sd=None, alternative=None, one_tailed=False, procedures=True):
    """Runs a study at each of several sample sizes and returns its results:
    json.loads of ``rhox-batch --sweep n=... --format json --details
    --procedures`` for the same options.

    n: the sample sizes, a list or range of whole numbers or rhox-batch's
        "FROM:TO:STEP" (at most 200 sizes). Each point is the run that
        run(n=...) makes with the same seed.
    target: a power such as 0.8: "target" then gives the smallest n of the
        sweep at which the samples with every effect found, and with at least
        one found, reach it (at alpha and at Bonferroni), and the exact n of
        one test.
    The other arguments are run()'s. points_frame() turns the points into a
    DataFrame; pairs_frame() and procedures_frame() take a sweep too.
    """
    return _report(options(sweep=_sizes(n), target=target, vars=vars, scope=scope, alpha=alpha, sims=sims,
                           seed=seed, rho=rho, corr=corr, mean=mean, sd=sd, alternative=alternative,
                           one_tailed=one_tailed, procedures=procedures))


def exact_power(n, rho, alpha=0.05, alternative="two-sided"):
    """The exact probability that the test of H0: rho = 0 rejects at level
    alpha, with samples of n (3..2000) from a bivariate normal population
    with correlation rho; alternative "two-sided", "greater" or "less" (as
    R's cor.test). At rho = 0 it is alpha itself."""
    return _core.exact_power(_number("n", n), _number("rho", rho), _number("alpha", alpha), alternative)


def sample_size(rho, power, alpha=0.05, alternative="two-sided", max_n=_core.THEORY_MAX_N):
    """The smallest n (3..max_n, at most 2000) at which exact_power(n, rho,
    alpha, alternative) reaches power, or None when none does.

    This is the exact distribution of r, not Fisher's z approximation that
    R's pwr.r.test uses: pwr asks for n = 84.07 (so 85) for rho = 0.3 and
    80 % power at 0.05 two-sided, where n = 84 already has 80.03 %."""
    return _core.sample_size(_number("rho", rho), _number("power", power), _number("alpha", alpha), alternative,
                             _number("max_n", max_n))


def _number(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} takes a number, not {value!r}")
    return float(value)
