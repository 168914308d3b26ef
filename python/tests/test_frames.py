"""The DataFrame helpers keep the results' values and add none."""
import pytest

import rhox

pd = pytest.importorskip("pandas")


@pytest.fixture(scope="module")
def result():
    return rhox.run(vars=4, scope="all", n=30, sims=800, seed=9, rho=0.3, corr={"1-2": 0.0})


@pytest.fixture(scope="module")
def swept():
    return rhox.sweep(n=[10, 20, 40], vars=3, rho=0.4, sims=300, seed=2)


def test_pairs_frame(result):
    f = rhox.pairs_frame(result)
    assert list(f["pair"]) == result["tested_pairs"]
    for d, pair in zip(f.to_dict("records"), result["pairs"]):
        assert d["rho"] == pair["rho"]
        assert d["alpha.count"] == pair["alpha"]["count"]
        assert d["alpha.proportion"] == pair["alpha"]["proportion"]
        assert d["bonferroni.count"] == pair["bonferroni"]["count"]


def test_procedures_frames(result):
    f = rhox.procedures_frame(result)
    assert list(f["procedure"]) == [p["procedure"] for p in result["procedures"]]
    assert list(f["family_wise.any.count"]) == [p["family_wise"]["any"]["count"] for p in result["procedures"]]
    assert list(f["fdr.mean"]) == [p["fdr"]["mean"] for p in result["procedures"]]
    g = rhox.procedure_pairs_frame(result)
    assert len(g) == len(result["procedures"]) * len(result["tested_pairs"])
    holm = g[g["procedure"] == "holm"]
    want = next(p for p in result["procedures"] if p["procedure"] == "holm")["pairs"]
    assert list(holm["rejects.count"]) == [p["rejects"]["count"] for p in want]


def test_without_procedures_the_frames_are_empty():
    r = rhox.run(vars=3, sims=50, seed=1, procedures=False)
    assert rhox.procedures_frame(r).empty and rhox.procedure_pairs_frame(r).empty


def test_sweep_frames(swept):
    points = rhox.points_frame(swept)
    assert list(points["n"]) == [10, 20, 40]
    assert list(points["sims_done"]) == [300, 300, 300]
    pairs = rhox.pairs_frame(swept)
    assert list(pairs.columns[:2]) == ["n", "pair"]
    assert len(pairs) == 3 * len(swept["tested_pairs"])
    first = swept["points"][2]["pairs"][1]
    row = pairs[(pairs["n"] == 40) & (pairs["pair"] == first["pair"])].iloc[0]
    assert row["alpha.count"] == first["alpha"]["count"]
    procs = rhox.procedures_frame(swept)
    assert len(procs) == 3 * 6
    with pytest.raises(ValueError):
        rhox.points_frame(rhox.run(vars=2, sims=10, seed=1))
