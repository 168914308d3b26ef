"""The results of run() and sweep() as pandas DataFrames (pandas is needed
for these only). Nested figures become columns with dotted names, such as
"alpha.proportion" or "family_wise.any.count"; the values are the results'
own, unchanged. A sweep gives one row per sample size (and pair, or
procedure), with the column "n" first."""


def _pandas():
    try:
        import pandas
    except ImportError as e:  # pragma: no cover - depends on the installation
        raise ImportError("the DataFrame helpers need pandas (Debian: python3-pandas)") from e
    return pandas


def _runs(result):
    """The runs of a result: the run itself, or each completed point of a sweep."""
    if result.get("kind") == "sweep":
        return result["points"], True
    return [result], False


def _frame(rows, sweep, first):
    pd = _pandas()
    frame = pd.json_normalize(rows) if rows else pd.DataFrame()
    lead = ["n"] if sweep else []
    lead += [c for c in first if c in frame.columns]
    return frame[lead + [c for c in frame.columns if c not in lead]] if len(frame.columns) else frame


def pairs_frame(result):
    """One row per tested pair (per sample size of a sweep): its population
    correlation and its rejections at alpha and at the Bonferroni level."""
    runs, sweep = _runs(result)
    rows = [dict(p, n=run["n"]) if sweep else p for run in runs for p in run["pairs"]]
    return _frame(rows, sweep, ["pair"])


def procedures_frame(result):
    """One row per multiple-testing procedure (per sample size of a sweep):
    its family-wise figures, false discovery rate and power. Empty when the
    study ran without the procedures."""
    runs, sweep = _runs(result)
    rows = []
    for run in runs:
        for proc in run.get("procedures") or []:
            row = {k: v for k, v in proc.items() if k != "pairs"}
            rows.append(dict(row, n=run["n"]) if sweep else row)
    return _frame(rows, sweep, ["procedure", "name"])


def procedure_pairs_frame(result):
    """One row per procedure and tested pair (per sample size of a sweep):
    the pair's rejections under the procedure."""
    runs, sweep = _runs(result)
    rows = []
    for run in runs:
        for proc in run.get("procedures") or []:
            for p in proc["pairs"]:
                row = dict(p, procedure=proc["procedure"])
                rows.append(dict(row, n=run["n"]) if sweep else row)
    return _frame(rows, sweep, ["procedure", "pair"])


def points_frame(result):
    """One row per completed sample size of a sweep: its family-wise figures
    (the pairs and procedures are in the other frames)."""
    if result.get("kind") != "sweep":
        raise ValueError("points_frame takes the results of rhox.sweep()")
    rows = [{k: v for k, v in point.items() if k not in ("pairs", "procedures", "last_sample")}
            for point in result["points"]]
    return _frame(rows, False, ["n"])
