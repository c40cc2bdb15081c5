# SPDX-License-Identifier: MIT
"""The options that the built tool's help names, for the interop tests to
send every one of them and to know which take an argument."""
import re
import subprocess


def help_options(pelmark):
    """Each option of the help, in its order: (letter, argument name), the
    name empty for an option without an argument."""
    err = subprocess.run([pelmark, "-h"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         check=True, timeout=60).stderr.decode()
    rows = re.findall(r"^\t-(.) ([^\t]*)\t", err, re.M)
    if not rows:
        raise SystemExit("FAIL the help names no option: " + err)
    return rows

