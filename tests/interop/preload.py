# SPDX-License-Identifier: MIT
"""Whether python3, which these tests and printcore run in, can wait under
the library that the caller preloads into every process.  A clock faker
can break its sleeps, its timed waits and the lock between its threads,
and a run then fails or hangs for a reason that is not the tool's."""

import os
import subprocess
import sys

# Two threads that contend for the interpreter's lock, a sleep, a timed
# wait and a child waited for with a time limit: what the tests do.
PROBE = r"""
import subprocess, sys, threading, time
def spin():
    end = time.monotonic() + 0.05
    while time.monotonic() < end:
        pass
t = threading.Thread(target=spin)
t.start()
spin()
t.join()
time.sleep(0.01)
threading.Event().wait(0.01)
subprocess.run([sys.executable, "-c", ""], timeout=60)
"""


def preload_problem():
    """None, or why python3 cannot run under the caller's LD_PRELOAD.  The
    probe runs under it, with a time limit kept by a process that runs
    without it."""
    preload = os.environ.get("LD_PRELOAD", "")
    if not preload:
        return None
    clean = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    r = subprocess.run(["timeout", "-s", "KILL", "20", "env", "LD_PRELOAD=" + preload,
                        sys.executable, "-c", PROBE], env=clean, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode == 0:
        return None
    said = r.stdout.decode("utf-8", "replace").strip().splitlines()
    why = said[-1] if said else "killed after 20 s" if r.returncode in (-9, 137) else \
        "status %d" % r.returncode
    return "python3 cannot wait under LD_PRELOAD=%s (%s)" % (preload, why)
