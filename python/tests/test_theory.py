"""The exact theory of one test against values computed independently with
mpmath to 40 digits (tools/make_exact_power_table.py, the engine tests'
table), rounded to doubles."""
import pytest

import rhox

# (n, rho, alpha, alternative, power)
KNOWN_POWER = [
    (28, 0.3, 0.05, "two-sided", 0.347815923868061),
    (50, 0.3, 0.05, "two-sided", 0.5721868172124374),
    (83, 0.3, 0.05, "two-sided", 0.7955048810316865),
    (84, 0.3, 0.05, "two-sided", 0.8003389534268696),
    (28, 0.5, 0.05, "two-sided", 0.7992409910087702),
    (29, 0.5, 0.05, "two-sided", 0.8139420177817162),
    (28, -0.3, 0.05, "two-sided", 0.347815923868061),
    (100, 0.2, 0.01, "two-sided", 0.28150734058808186),
    (4, 0.2, 0.05, "two-sided", 0.05575980361532772),
    (28, 0.3, 0.05, "greater", 0.47337340447339354),
    (28, 0.3, 0.05, "less", 0.0008095355444611965),
    (28, -0.5, 0.9999, "greater", 0.8560263599390348),
]


@pytest.mark.parametrize("n,rho,alpha,alternative,power", KNOWN_POWER)
def test_exact_power(n, rho, alpha, alternative, power):
    assert rhox.exact_power(n, rho, alpha, alternative=alternative) == pytest.approx(power, rel=1e-12)


@pytest.mark.parametrize("alternative", ["two-sided", "greater", "less"])
def test_without_correlation_the_power_is_alpha(alternative):
    for n in (3, 28, 2000):
        for alpha in (0.0001, 0.05, 0.5):
            assert rhox.exact_power(n, 0.0, alpha, alternative) == pytest.approx(alpha, rel=1e-12)


# (rho, power, alpha, alternative, n): the smallest n, from the table above.
KNOWN_N = [
    (0.3, 0.8, 0.05, "two-sided", 84),   # 83 has 0.7955, 84 has 0.8003
    (0.5, 0.8, 0.05, "two-sided", 29),   # 28 has 0.7992, 29 has 0.8139
    (-0.3, 0.8, 0.05, "two-sided", 84),
    (0.3, 0.8003389534268, 0.05, "two-sided", 84),
    (0.3, 0.8003389534269, 0.05, "two-sided", 85),
]


@pytest.mark.parametrize("rho,power,alpha,alternative,n", KNOWN_N)
def test_sample_size(rho, power, alpha, alternative, n):
    assert rhox.sample_size(rho, power, alpha, alternative=alternative) == n


def test_sample_size_is_the_smallest_n_that_reaches_the_power():
    for rho, alternative in ((0.2, "two-sided"), (0.25, "greater"), (-0.4, "less")):
        n = rhox.sample_size(rho, 0.9, 0.01, alternative)
        assert rhox.exact_power(n, rho, 0.01, alternative) >= 0.9
        assert rhox.exact_power(n - 1, rho, 0.01, alternative) < 0.9


def test_a_power_out_of_reach_gives_none():
    assert rhox.sample_size(0.05, 0.8, 0.05) is None                # needs more than 2000
    assert rhox.sample_size(0.3, 0.8, 0.05, max_n=50) is None
    assert rhox.sample_size(-0.3, 0.8, 0.05, alternative="greater") is None  # against the alternative
    assert rhox.sample_size(0.0, 0.8, 0.05) is None                 # no effect: the power is alpha


@pytest.mark.parametrize("call,message", [
    (lambda: rhox.exact_power(2, 0.3), "n must be a whole number from 3 to 2000"),
    (lambda: rhox.exact_power(2001, 0.3), "n must be a whole number from 3 to 2000"),
    (lambda: rhox.exact_power(28.5, 0.3), "n must be a whole number from 3 to 2000"),
    (lambda: rhox.exact_power(28, 1.0), "rho must be above -1 and below 1"),
    (lambda: rhox.exact_power(28, float("nan")), "rho must be above -1 and below 1"),
    (lambda: rhox.exact_power(28, 0.3, 0.0), "alpha must be above 0 and below 1"),
    (lambda: rhox.exact_power(28, 0.3, alternative="two.sided"), "alternative must be two-sided, greater or less"),
    (lambda: rhox.sample_size(0.3, 1.0), "power must be above 0 and below 1"),
    (lambda: rhox.sample_size(0.3, 0.8, max_n=5000), "the largest n must be a whole number from 3 to 2000"),
])
def test_bad_arguments(call, message):
    with pytest.raises(ValueError, match=message):
        call()
