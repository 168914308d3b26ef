import json
import os
import pathlib
import shlex
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def batch():
    """Runs rhox-batch (RHOX_BATCH, else build/rhox-batch of this checkout)
    with a command line and returns its parsed JSON."""
    path = os.environ.get("RHOX_BATCH", str(ROOT / "build" / "rhox-batch"))
    if not os.access(path, os.X_OK):
        if "RHOX_BATCH" in os.environ:
            pytest.fail(f"RHOX_BATCH={path} is not an executable")
        pytest.skip(f"no rhox-batch at {path} (build it, or set RHOX_BATCH)")

    def run(command_line):
        out = subprocess.run([path, *shlex.split(command_line)], capture_output=True, text=True, check=True)
        return json.loads(out.stdout)

    return run
