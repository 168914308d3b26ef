"""rhox.run() and rhox.sweep() give rhox-batch's JSON for the same options."""
import pytest

import rhox

REPORT = " --format json --details --procedures"

# Each study as keyword arguments and as rhox-batch's command line, written
# out by hand.
RUNS = [
    (dict(vars=7, scope="all", n=28, sims=2000, seed=1, rho=0.2, corr={"1-2": 0.3}, alternative="greater"),
     "--vars 7 --scope all -n 28 --sims 2000 --seed 1 --rho 0.2 --corr 1-2=0.3 --alternative greater"),
    (dict(vars=3, sims=3000, seed=-42, alpha=0.01),
     "--vars 3 --sims 3000 --seed -42 --alpha 0.01"),
    (dict(vars=7, scope="twenty", n=10, rho=0.5, sims=1500, seed=123),
     "--vars 7 --scope twenty -n 10 --rho 0.5 --sims 1500 --seed 123"),
    (dict(vars=4, scope="all", n=29, corr={(1, 2): 0.9, "3-4": -0.4}, mean={2: 100}, sd={3: 15}, sims=2000,
          seed=99),
     "--vars 4 --scope all -n 29 --corr 1-2=0.9 --corr 3-4=-0.4 --mean 2=100 --sd 3=15 --sims 2000 --seed 99"),
    # One simulation: each pair's r and p.
    (dict(vars=5, scope="all", n=50, rho=0.2, sims=1, seed=2026),
     "--vars 5 --scope all -n 50 --rho 0.2 --sims 1 --seed 2026"),
    (dict(vars=2, scope="all", n=3, sims=5000, seed=7, one_tailed=True),
     "--vars 2 --scope all -n 3 --sims 5000 --seed 7 --one-tailed"),
    (dict(vars=6, scope="all", n=12, alpha=0.9999, sims=2000, seed=8, alternative="less"),
     "--vars 6 --scope all -n 12 --alpha 0.9999 --sims 2000 --seed 8 --alternative less"),
    # Floats are passed so that they read back as the same double, and a
    # whole float is a whole number.
    (dict(vars=3, scope="all", rho=0.1 + 0.2, alpha=0.05 / 3, sims=2e3, seed=5),
     "--vars 3 --scope all --rho 0.30000000000000004 --alpha 0.016666666666666666 --sims 2000 --seed 5"),
]


@pytest.mark.parametrize("kwargs,command_line", RUNS)
def test_run_equals_rhox_batch(batch, kwargs, command_line):
    assert rhox.run(**kwargs) == batch(command_line + REPORT)


def test_run_without_procedures(batch):
    got = rhox.run(vars=3, sims=500, seed=3, rho=0.3, procedures=False)
    assert got == batch("--vars 3 --sims 500 --seed 3 --rho 0.3 --format json --details")
    assert got["procedures"] is None


SWEEPS = [
    (dict(n=range(10, 61, 10), target=0.8, vars=3, scope="all", rho=0.3, sims=400, seed=4),
     "--sweep n=10,20,30,40,50,60 --target 0.8 --vars 3 --scope all --rho 0.3 --sims 400 --seed 4"),
    (dict(n="10:30:10", vars=4, rho=-0.3, sims=300, seed=4, alternative="less"),
     "--sweep n=10:30:10 --vars 4 --rho -0.3 --sims 300 --seed 4 --alternative less"),
]


@pytest.mark.parametrize("kwargs,command_line", SWEEPS)
def test_sweep_equals_rhox_batch(batch, kwargs, command_line):
    assert rhox.sweep(**kwargs) == batch(command_line + REPORT)


def test_a_drawn_seed_is_reported_and_reproduces_the_run():
    first = rhox.run(vars=3, sims=200, rho=0.2)
    assert first["random_seed"] is True
    again = rhox.run(vars=3, sims=200, rho=0.2, seed=first["seed"])
    assert again["random_seed"] is False
    assert again["pairs"] == first["pairs"] and again["last_sample"] == first["last_sample"]


def test_the_version_is_the_projects():
    from conftest import ROOT
    import re
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert rhox.__version__ == re.search(r"project\(RHOX VERSION ([0-9.]+)", cmake).group(1)
