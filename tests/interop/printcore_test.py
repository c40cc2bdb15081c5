#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Sends the tool's G-code to a printer with printcore, the command-line
sender of printrun, as a user would: the printer is firmware simulated on a
pseudo-terminal, which says "start" when the port opens and "ok" to every
line, and records what it was sent.  Every line of the tool's output must
arrive once, in order, as the tool wrote it less the CR and the trailing
blank that printcore strips, with a line number that counts up from 0 and a
right checksum.  The check is also shown to see a line that the firmware
dropped or got twice, and one that was damaged in the file.

printcore_test.py PELMARK [README]

The commands of the README's section on sending the output are run too,
the port in them replaced with the simulated one.  Every run is bounded in
time, and nothing is left running."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import tty

from help_rows import help_options
from preload import preload_problem

LIMIT_S = 120  # for one printcore run; a usual one takes 3 s
NUMBERED = re.compile(rb"^N(-?\d+) (.*)\*(\d+)$")


class Firmware:
    """A printer on the far side of a pseudo-terminal.  fault is None, or
    ("drop", N) or ("twice", N): the N-th numbered line is answered but not
    recorded, or recorded twice."""

    def __init__(self, fault=None):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.port = os.ttyname(self.slave)
        self.fault = fault
        self.lines = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        os.write(self.master, b"start\n")
        buf = b""
        numbered = 0
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:  # the slave is closed: the run is over
                return
            if not data:
                return
            buf += data
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                copies = 1
                m = NUMBERED.match(line)
                if m and int(m.group(1)) >= 0:
                    if self.fault is not None and numbered == self.fault[1]:
                        copies = 0 if self.fault[0] == "drop" else 2
                    numbered += 1
                self.lines += [line] * copies
                os.write(self.master, b"ok\n")

    def close(self):
        os.close(self.slave)
        self.thread.join(10)
        os.close(self.master)


def checksum(payload):
    x = 0
    for b in payload:
        x ^= b
    return x


def problems_of(received, want):
    """What is wrong with the lines the firmware received, against the
    lines that must arrive.  printcore first says M105 and resets the line
    numbers with M110; the job's lines follow, numbered, and another M110
    may close them."""
    resets = [i for i, l in enumerate(received) if l.startswith(b"N-1 M110")]
    if not resets:
        return ["no line-number reset (M110) came: %r" % received[:5]]
    problems = []
    got = []
    end = resets[1] if len(resets) > 1 else len(received)
    for i, line in enumerate(received[resets[0] + 1:end]):
        m = NUMBERED.match(line)
        if m is None:
            problems.append("line %d has no number and checksum: %r" % (i, line))
            continue
        n, payload, sum_ = int(m.group(1)), m.group(2), int(m.group(3))
        head = b"N%d %s" % (n, payload)
        if checksum(head) != sum_:
            problems.append("line %d: checksum %d, not %d: %r" % (i, sum_, checksum(head), line))
        if n != i:
            problems.append("line %d is numbered %d: %r" % (i, n, line))
        got.append(payload)
    if got != want:
        first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                     min(len(got), len(want)))
        problems.append("%d lines arrived for %d; the first that differs is line %d: %r, not %r"
                        % (len(got), len(want), first, got[first:first + 1],
                           want[first:first + 1]))
    return problems


def sent_lines(output):
    """The lines of the tool's output as printcore sends them: without the
    CR LF, which every line must end in, and the trailing blank."""
    if not output.endswith(b"\r\n"):
        raise ValueError("the output does not end in CR LF")
    lines = output[:-2].split(b"\r\n")
    if any(b"\r" in l or b"\n" in l for l in lines):
        raise ValueError("a line end other than CR LF")
    return [l[:-1] if l.endswith(b" ") else l for l in lines]


# Each command runs in a session of its own, so that a run past its time
# is killed whole; beside it, a watch that reads a pipe whose other end only
# this test holds kills the whole session when the test is gone, however it
# was ended (ctest kills a test past its timeout with SIGKILL).
GUARD = """( %s ) & job=$!
{ read -r _ <&%d; kill -KILL 0; } >/dev/null 2>&1 </dev/null & watch=$!
wait $job; status=$?
kill $watch
exit $status"""


def send(shell, fw, work):
    """Runs a shell command that sends to PORT, the simulated printer."""
    cmd = shell.replace("PORT", shlex.quote(fw.port))
    alive, held = os.pipe()
    p = subprocess.Popen(["bash", "-c", GUARD % (cmd, alive)], cwd=work,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True, pass_fds=(alive,))
    os.close(alive)
    try:
        said, _ = p.communicate(timeout=LIMIT_S)
        return p.returncode, said.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, 9)
        p.communicate()
        return None, "printcore did not end within %d s" % LIMIT_S
    finally:
        os.close(held)
        fw.close()


def readme_commands(path):
    """The commands of the README's section on sending the output: each
    line "$ pelmark ... printcore /dev/ttyACM0 ..." of it."""
    out = []
    inside = False
    with open(path, encoding="utf-8") as f:
        for text in f:
            if text.startswith("## "):
                inside = text.strip() == "## Sending the output"
            m = re.match(r"^\s+\$ (pelmark .*printcore /dev/ttyACM0 .*)$", text)
            if inside and m:
                out.append(m.group(1))
    return out


# Arguments to send with each option that takes one, where the help does
# not name its words.
ARGUMENTS = {"s": ["100"], "p": ["1:2:3", ":7:"], "l": ["4,5,6", "8::"], "d": ["2"],
             "t": ["210"], "f": ["255"], "z": ["xyz", "x", "yz"]}


def every_option(pelmark):
    """Every option that the tool's help names, with each word it names for
    an argument or the arguments above, -h aside, as (letter, argument or
    None); None, said, where an option takes an argument that the test has
    none for."""
    sent = []
    for letter, arg in help_options(pelmark):
        if letter == "h":
            continue
        args = arg.split("|") if "|" in arg else ARGUMENTS.get(letter) if arg else [None]
        if not args:
            print("FAIL the test has no argument to send with -" + letter)
            return None
        sent += [(letter, a) for a in args]
    return sent


def texts():
    """Each option's message, or its start, as tests/texts.h gives it."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "texts.h")
    with open(path, encoding="utf-8") as f:
        rows = re.findall(r"\{'(.)', \"([^\"]*)\", \"", f.read())
    if not rows:
        raise SystemExit("FAIL no option's texts in " + path)
    return dict(rows)


def own_lines(pelmark, sent):
    """What each option sent writes alone, past the lines every run
    begins with, and the problems of a line that is not its own message as
    tests/texts.h has it."""
    code = texts()
    lines, problems = [], []
    for letter, arg in sent:
        out = subprocess.run([pelmark, "-" + letter] + ([] if arg is None else [arg]),
                             stdout=subprocess.PIPE, check=True, timeout=LIMIT_S).stdout
        own = sent_lines(out)[2:]
        start = code.get(letter)
        if start is None:
            problems.append("tests/texts.h has no message of -" + letter)
        # A message that ends in a blank is followed by axes; any other is
        # the whole line with the argument.
        for line in own if start else []:
            if not (line.startswith(start.encode()) if start.endswith(" ")
                    else line == (start + (arg or "")).encode()):
                problems.append("-%s %s writes %r" % (letter, arg or "", line))
        lines += own
    return lines, problems


def main():
    if len(sys.argv) < 2:
        print("usage: printcore_test.py PELMARK [README]", file=sys.stderr)
        return 2
    if shutil.which("printcore") is None:
        print("printcore (Debian package printcore) is not installed: skipped")
        return 77
    problem = preload_problem()
    if problem:
        print(problem + ": skipped")
        return 77
    pelmark = os.path.abspath(sys.argv[1])
    q = shlex.quote(pelmark)
    sent = every_option(pelmark)
    if sent is None:
        return 1
    every = " ".join("-" + letter + ("" if a is None else " " + shlex.quote(a))
                     for letter, a in sent)
    # The lines of every option are each option's own, in order, and each
    # is the message that the tests know it by.
    own, wrong = own_lines(pelmark, sent)
    whole = subprocess.run([pelmark] + shlex.split(every), stdout=subprocess.PIPE, check=True,
                           timeout=LIMIT_S).stdout
    if sent_lines(whole) != [b"G21", b"G90"] + own:
        wrong.append("the lines of every option are not each option's own, in order")
    print(("FAIL " if wrong else "ok   ") + "every option writes its own lines")
    for p in wrong:
        print("    " + p)
    start = "-z xyz -t 210 -s 3000 -p 10:10:0.3 -e on -l 50,10, -l 50:50:_ -d 500 -e off"
    many = " ".join("-s %d -l %d:%d:" % (i, i % 200, i % 7) for i in range(1500))
    # name, options, how the output gets to printcore, firmware fault, damage
    cases = [
        ("every option, from a file", every, "file", None, False),
        ("every option, piped", every, "pipe", None, False),
        ("the start of a print, from a file", start, "file", None, False),
        ("the start of a print, piped", start, "pipe", None, False),
        ("3,002 lines, from a file", many, "file", None, False),
        # The check itself must see what it is for.
        ("a line dropped by the firmware", start, "file", ("drop", 4), False),
        ("a line received twice", start, "file", ("twice", 0), False),
        ("a line damaged in the file", start, "file", None, True),
    ]
    jobs = []
    with tempfile.TemporaryDirectory() as work:
        for k, (name, options, how, fault, damage) in enumerate(cases):
            args = shlex.split(options)
            out = subprocess.run([pelmark] + args, stdout=subprocess.PIPE, check=True,
                                 timeout=LIMIT_S).stdout
            job = os.path.join(work, "job%d.gcode" % k)
            with open(job, "wb") as f:
                f.write(out.replace(b"G1 F3000", b"G1 F3001") if damage else out)
            if how == "file":
                shell = "printcore PORT %s" % shlex.quote(job)
            else:
                shell = "%s %s | printcore PORT /dev/stdin" % (q, options)
            jobs.append((name, shell, sent_lines(out), fault is not None or damage,
                         Firmware(fault)))
        for text in readme_commands(sys.argv[2]) if len(sys.argv) > 2 else []:
            options = re.split(r"[|>]", text)[0].split(None, 1)[1]
            out = subprocess.run([pelmark] + shlex.split(options), stdout=subprocess.PIPE,
                                 check=True, timeout=LIMIT_S).stdout
            shell = text.replace("/dev/ttyACM0", "PORT")
            shell = q + shell[len("pelmark"):]
            jobs.append(("README: " + text, shell, sent_lines(out), False, Firmware()))
        if len(sys.argv) > 2 and not any(j[0].startswith("README: ") for j in jobs):
            print("FAIL the README has no sending examples")
            return 1

        # Side by side: each run waits on printcore's own pauses.
        results = [None] * len(jobs)

        def run(i):
            name, shell, want, _, fw = jobs[i]
            status, said = send(shell, fw, work)
            results[i] = (status, said, problems_of(fw.lines, want))

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(jobs))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    failed = 0
    for (name, shell, want, broken, _), (status, said, problems) in zip(jobs, results):
        if status != 0:
            problems = ["printcore ended with status %s: %s" % (status, said.strip())] + problems
            broken = False
        seen = problems[:1]
        if broken:
            problems = [] if problems else ["the check saw nothing wrong"]
        print(("FAIL " if problems else "ok   ") + name)
        if broken and not problems:
            print("    seen: " + seen[0])
        for p in problems:
            print("    " + p)
        failed += bool(problems)
    failed += bool(wrong)
    print("%d passed, %d failed" % (len(jobs) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
