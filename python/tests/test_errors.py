"""Bad arguments raise ValueError with rhox-batch's message."""
import re
import subprocess

import pytest

import rhox

# Each bad study as keyword arguments and as rhox-batch's command line.
BAD = [
    (dict(vars=9), "--vars 9"),
    (dict(scope="some"), "--scope some"),
    (dict(vars=3, alpha=2), "--vars 3 --alpha 2"),
    (dict(vars=3, n=3), "--vars 3 -n 3"),
    (dict(vars=3, sims=0), "--vars 3 --sims 0"),
    (dict(vars=3, corr={"1-2": 1.5}), "--vars 3 --corr 1-2=1.5"),
    (dict(vars=3, corr={"1-5": 0.3}), "--vars 3 --corr 1-5=0.3"),
    (dict(vars=3, mean={8: 1}), "--vars 3 --mean 8=1"),
    (dict(seed=1.5), "--seed 1.5"),
    (dict(alternative="two.sided"), "--alternative two.sided"),
    (dict(alternative="less", one_tailed=True), "--alternative less --one-tailed"),
]


@pytest.mark.parametrize("kwargs,command_line", BAD)
def test_the_message_is_rhox_batchs(batch, kwargs, command_line):
    from conftest import ROOT
    import os
    path = os.environ.get("RHOX_BATCH", str(ROOT / "build" / "rhox-batch"))
    out = subprocess.run([path, *command_line.split()], capture_output=True, text=True)
    assert out.returncode == 2
    # rhox-batch adds its name and a pointer to --help to an option's message.
    said = re.sub(r"^rhox-batch: ", "", out.stderr.strip()).replace("\nTry 'rhox-batch --help'.", "")
    with pytest.raises(ValueError) as e:
        rhox.run(**kwargs)
    assert str(e.value) == said


def test_sweep_errors():
    with pytest.raises(ValueError, match="--sweep: "):
        rhox.sweep(n=[2, 20])
    with pytest.raises(ValueError, match="--target must be a power above 0 and at most 1"):
        rhox.sweep(n=[20, 30], target=1.5)


@pytest.mark.parametrize("call", [
    lambda: rhox.run(vars=True),
    lambda: rhox.run(rho=[0.3]),
    lambda: rhox.run(corr=[("1-2", 0.3)]),
    lambda: rhox.run(corr={(1, 2, 3): 0.3}),
    lambda: rhox.run(bins=40),
    lambda: rhox.sweep(n=20),
])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()
