"""Ctrl-C stops a run: KeyboardInterrupt, and no thread of the run is left."""
import os
import signal
import threading
import time

import pytest

import rhox

pytestmark = pytest.mark.skipif(not os.path.isdir("/proc/self/task"), reason="counts threads in /proc")

# Far more work than the test waits for: minutes on any machine.
LONG = dict(vars=7, scope="all", n=2000, sims=1000000, seed=1)


def threads():
    return len(os.listdir("/proc/self/task"))


def interrupt_once_running(before):
    """Sends SIGINT to this process once the run's thread has started."""
    def send():
        while threads() <= before + 1:  # this helper thread, then the run's
            time.sleep(0.01)
        time.sleep(0.2)
        os.kill(os.getpid(), signal.SIGINT)
    helper = threading.Thread(target=send)
    helper.start()
    return helper


@pytest.mark.parametrize("call", [lambda: rhox.run(**LONG),
                                  lambda: rhox.sweep(n=range(1000, 2001, 100), **{k: v for k, v in LONG.items()
                                                                                 if k != "n"})],
                         ids=["run", "sweep"])
def test_ctrl_c_stops_the_run(call):
    before = threads()
    helper = interrupt_once_running(before)
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        call()
    took = time.monotonic() - started
    helper.join()
    assert threads() == before
    # Not a measure of speed: the whole run would take many minutes.
    assert took < 60


def test_other_threads_run_python_during_a_run():
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.001)
    t = threading.Thread(target=tick)
    t.start()
    try:
        while not ticks:
            time.sleep(0.001)
        before = len(ticks)
        rhox.run(vars=7, scope="all", n=500, sims=4000, seed=1)
        during = len(ticks) - before
    finally:
        stop.set()
        t.join()
    # A run that held the GIL would leave the other thread a tick or two.
    assert during > 20
