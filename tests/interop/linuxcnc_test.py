#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Feeds the tool's G-code to rs274, the standalone interpreter of LinuxCNC,
a controller of machine tools, written by others, and checks the canonical
machining commands that each line becomes against what the options mean.

linuxcnc_test.py PELMARK [README]

A model here works out from the options alone, never from the tool's output,
the lines the tool must write and, for each, the commands the interpreter
must give, or the refusal it must meet: the interpreter reads G-code as a
machine tool does, and some of the tool's lines are for printer firmware.
The examples of the README's compatibility page are run as scenarios too.
"""
import ctypes
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading

from help_rows import help_options
from preload import preload_problem

MM_PER_INCH = 25.4
ZERO_FEED = "Cannot do g1 with zero feed rate"
NO_NUMBER = "No characters found in reading real value"
BAD_NUMBER = "bad number format (conversion failed) parsing '.'"
TOO_LONG = "Command too long"
# The interpreter reads at most this many characters of a line.
LONGEST_LINE = 251
# The letters of the options with an argument, as the tool's help names them.
WITH_ARG = ""


def unknown_m(code):
    return "Unknown m code used: " + code


class Machine:
    """What a machine tool makes of the options: positions and offsets in
    millimetres, shown in the units in effect."""

    def __init__(self):
        self.pos = [0.0, 0.0, 0.0]
        self.off = [0.0, 0.0, 0.0]
        self.scale = 1.0  # millimetres per unit
        self.relative = False
        self.feed = 0.0

    def program(self):
        return [(p - o) / self.scale for p, o in zip(self.pos, self.off)]

    def position(self, name):
        return name + "(%s, 0, 0, 0)" % ", ".join(repr(v) for v in self.program())

    def move(self, targets):
        current = self.program()
        for axis, value in targets.items():
            goal = current[axis] + value if self.relative else value
            self.pos[axis] = goal * self.scale + self.off[axis]


def axes_of(text):
    """The axis fields of -p and -l: None for an axis left out."""
    sep = ":" if ":" in text else ","
    fields = text.split(sep)
    assert len(fields) == 3, text
    return [None if f in ("", "_") else f for f in fields]


def number(text):
    """The refusal the interpreter has for a number, or None."""
    if text == "":
        return NO_NUMBER
    if text == ".":
        return BAD_NUMBER
    return None


def expect(options, meaning=None):
    """The lines that options must give, each with what the interpreter must
    make of it: a list of commands and ("refused", message) entries.  Into
    meaning, where given, goes what each option's lines were: "accepted",
    "foreign" (codes that this controller does not have) or "refused"."""
    m = Machine()
    lines = [("G21", ["USE_LENGTH_UNITS(CANON_UNITS_MM)"]), ("G90", [])]

    def line(text, reading):
        lines.append((text, reading))

    def refused(text, why, before=()):
        line(text, list(before) + [("refused", why)])

    i = 0
    while i < len(options):
        opt = options[i]
        arg = options[i + 1] if opt in WITH_ARG else None
        i += 2 if arg is not None else 1
        before = len(lines)
        give(opt, arg, m, line, refused)
        if meaning is not None:
            why = [r[1] for _, reading in lines[before:] for r in reading if isinstance(r, tuple)]
            meaning.setdefault(opt, set()).add(
                "accepted" if not why else
                "foreign" if all(w.startswith(unknown_m("")) for w in why) else "refused")
    return lines


def give(opt, arg, m, line, refused):
    """The lines of one option, on the machine m as it stands."""
    if opt == "i":
        m.scale = MM_PER_INCH
        line("G20", ["USE_LENGTH_UNITS(CANON_UNITS_INCHES)"])
    elif opt == "m":
        m.scale = 1.0
        line("G21", ["USE_LENGTH_UNITS(CANON_UNITS_MM)"])
    elif opt in "ar":
        relative = opt == "r"
        said = []
        if relative != m.relative:
            said = ['COMMENT("interpreter: distance mode changed to %s")'
                    % ("incremental" if relative else "absolute")]
        m.relative = relative
        line("G91" if relative else "G90", said)
    elif opt == "s":
        text = "G1 F" + arg
        if number(arg):
            refused(text, number(arg))
        else:
            m.feed = float(arg)
            # A feed word with no axis is a move to where the tool is.
            line(text, ["SET_FEED_RATE(%r)" % m.feed, m.position("STRAIGHT_FEED")])
    elif opt in "pl":
        fields = axes_of(arg)
        words = "".join("%s%s " % (a, f) for a, f in zip("XYZ", fields) if f is not None)
        text = ("G0 " if opt == "p" else "G1 ") + words
        bad = [number(f) for f in fields if f is not None and number(f)]
        if len(text) > LONGEST_LINE:
            refused(text, TOO_LONG)
        elif bad:
            refused(text, bad[0])
        elif opt == "l" and m.feed == 0:
            refused(text, ZERO_FEED)
        else:
            m.move({a: float(f) for a, f in enumerate(fields) if f is not None})
            line(text, [m.position("STRAIGHT_TRAVERSE" if opt == "p" else "STRAIGHT_FEED")])
    elif opt == "d":
        text = "G4 P" + arg
        if number(arg):
            refused(text, number(arg))
        else:
            line(text, ["DWELL(%r)" % float(arg)])
    elif opt in "tf":
        code = "M104" if opt == "t" else "M108"
        text = code + " S" + arg
        if number(arg):
            refused(text, number(arg))
        else:
            # The S word is a spindle speed here, and is taken before
            # the interpreter finds that it has no such M code.
            refused(text, unknown_m(code), ["SET_SPINDLE_SPEED(0, %r)" % float(arg)])
    elif opt == "e":
        code = {"on": "M101", "reverse": "M102", "off": "M103"}[arg.lower()]
        refused(code, unknown_m(code))
    elif opt == "z":
        named = [a for a in range(3) if "xyz"[a] in arg.lower()]
        # The Z word alone has no blank after it.
        move = "G1 " + "".join(("X-999 ", "Y-999 ", "Z-999")[a] for a in named)
        if m.feed == 0:
            refused(move, ZERO_FEED)
        else:
            m.move({a: -999.0 for a in named})
            line(move, [m.position("STRAIGHT_FEED")])
        for a in named:
            m.off[a] = m.pos[a]
        offsets = ", ".join(repr(o / m.scale) for o in m.off)
        line("G92 " + "".join(("X0 ", "Y0 ", "Z0")[a] for a in named),
             ["SET_G92_OFFSET(%s, 0, 0, 0)" % offsets])
    else:
        raise ValueError("the model has no option -" + opt)


CANON = re.compile(r"^\s*\d+ N\.\.\.\.\. (.*)$")
MARK = re.compile(r'^COMMENT\("pelmark line (\d+)"\)$')


def interpret(lines, work):
    """What rs274 makes of the lines, line by line: a marker comment before
    each of them tells where its commands begin.  A fresh variable file and
    home for every run: the interpreter keeps G92 offsets in the one and
    writes a tool table map into the other."""
    ngc = os.path.join(work, "run.ngc")
    with open(ngc, "wb") as f:
        for n, text in enumerate(lines, 1):
            f.write(b"(pelmark line %d)\r\n" % n + text + b"\r\n")
        f.write(b"(pelmark line %d)\r\nM2\r\n" % (len(lines) + 1))
    home = tempfile.mkdtemp(dir=work)
    var = os.path.join(home, "run.var")
    open(var, "w").close()
    ini = os.path.join(home, "machine.ini")
    with open(ini, "w") as f:
        f.write("[RS274NGC]\n")
    tbl = os.path.join(home, "tool.tbl")
    open(tbl, "w").close()
    env = dict(os.environ, HOME=home)
    # Its refusals, on standard error, fall in place among the commands.
    r = subprocess.run(["rs274", "-g", "-n", "0", "-i", ini, "-t", tbl, "-v", var, ngc],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=home,
                       preexec_fn=die_with_test)
    said = [[] for _ in range(len(lines) + 2)]
    at = 0
    echo = False  # a refusal is followed by the line it refused
    for out in r.stdout.decode("utf-8", "replace").splitlines():
        c = CANON.match(out)
        if c:
            mark = MARK.match(c.group(1))
            if mark:
                at = int(mark.group(1))
            else:
                said[at].append(c.group(1))
            echo = False
        elif echo:
            echo = False
        elif out.strip():
            said[at].append(("refused", out.strip()))
            echo = True
    return said[1:len(lines) + 1]


def same(want, got):
    """Commands match when their names match and their numbers agree to the
    four places that the interpreter prints (or, for the largest numbers,
    to a double's precision)."""
    if isinstance(want, tuple) or isinstance(got, tuple):
        return want == got
    wname, _, wargs = want.partition("(")
    gname, _, gargs = got.partition("(")
    if wname != gname:
        return False
    wv = [w.strip() for w in wargs.rstrip(")").split(",") if w.strip()]
    gv = [g.strip() for g in gargs.rstrip(")").split(",") if g.strip()]
    try:
        wn = [float(v) for v in wv]
        gn = [float(v) for v in gv]
    except ValueError:
        return wargs == gargs
    return len(wn) == len(gn) and all(
        abs(a - b) <= max(6e-5, abs(a) * 1e-12) for a, b in zip(wn, gn))


def check(pelmark, options, work, shown=None, meaning=None):
    problems = []
    r = subprocess.run([pelmark] + words(options), capture_output=True)
    want = expect(options, meaning)
    got_lines = r.stdout.split(b"\r\n")
    if r.returncode != 0 or got_lines[-1] != b"":
        problems.append("pelmark ended with status %d: %r" % (r.returncode, r.stderr))
        return problems
    got_lines = got_lines[:-1]
    if [g.decode() for g in got_lines] != [w for w, _ in want]:
        problems.append("the lines are not those of the options:\n      want %r\n      got  %r"
                        % ([w for w, _ in want], got_lines))
        return problems
    if shown is not None and shown != [g.decode().rstrip(" ") for g in got_lines]:
        problems.append("the README shows other lines: %r" % shown)
    said = interpret(got_lines, work)
    for n, ((text, reading), got) in enumerate(zip(want, said), 1):
        if len(reading) != len(got) or not all(same(w, g) for w, g in zip(reading, got)):
            problems.append("line %d %r:\n      want %r\n      got  %r" % (n, text, reading, got))
    return problems


def words(options):
    """The options as the tool's words: a letter, then its argument."""
    out = []
    i = 0
    while i < len(options):
        out.append("-" + options[i])
        if options[i] in WITH_ARG:
            out.append(options[i + 1])
            i += 2
        else:
            i += 1
    return out


def unword(argv):
    """Words of a command line back into the model's options."""
    opts = []
    i = 0
    while i < len(argv):
        w = argv[i]
        assert w.startswith("-") and len(w) >= 2, w
        for k, letter in enumerate(w[1:], 1):
            if letter in WITH_ARG:
                rest = w[k + 1:]
                if rest:
                    opts += [letter, rest]
                else:
                    i += 1
                    opts += [letter, argv[i]]
                break
            opts.append(letter)
        i += 1
    return opts


SUBSETS = ("x", "y", "z", "xy", "xz", "yz", "xyz")


def coords(subset, values, sep=":"):
    return sep.join(v if a in subset else ("_" if sep == "," else "")
                    for a, v in zip("xyz", values))


def scenarios():
    s = []
    # Every subset of axes for both moves, absolute and relative, in
    # millimetres and inches, and across a change of units.
    for units in ("m", "i"):
        for mode in ("a", "r"):
            ops = [units, mode, "s", "600"]
            for k, sub in enumerate(SUBSETS):
                vals = [str(k + 1), "%d.5" % (k + 2), str(k * 3)]
                ops += ["p", coords(sub, vals), "l", coords(sub, vals[::-1], ",")]
            s.append(("moves, %s, %s" % ({"m": "mm", "i": "inches"}[units],
                                         {"a": "absolute", "r": "relative"}[mode]), ops))
    s.append(("a change of units between moves",
              ["s", "100", "p", "10:20:30", "i", "l", "1:1:1", "r", "l", "1::", "m", "p", "::5",
               "a", "p", "5:5:"]))
    s.append(("feed and dwell", ["s", "250", "d", "2", "l", "1:2:3", "s", "1000", "d", "0.5",
                                 "l", ":4:", "i", "s", "20", "l", "1::", "d", "10"]))
    # Zeroing, every subset, built up over several zeroings, and after -i -r.
    for sub in SUBSETS:
        s.append(("zero " + sub, ["s", "500", "p", "3:4:5", "z", sub, "l", "1:1:1"]))
    s.append(("zeroings built up", ["s", "500", "z", "x", "l", "5:5:5", "z", "yz", "p", "1:2:3",
                                    "z", "xyz", "l", "2::", "z", "XZ", "p", "1:1:1"]))
    s.append(("zero after -i -r", ["s", "40", "i", "r", "l", "1:2:3", "z", "xy", "l", "1:1:1",
                                   "z", "z", "p", "0.5:0.5:0.5"]))
    s.append(("number forms", ["s", "007", "l", "1.:.5:12.0", "p", "007:1.:.5",
                               "l", "1" * 200 + "::", "d", "1.", "s", "12.0", "l", ".5::"]))
    # What this interpreter refuses, and what the rest of the run makes of it.
    s.append(("a move before any feed", ["z", "xy", "p", "10:20:", "l", "1:1:", "s", "100",
                                         "l", "2:2:"]))
    s.append(("extruder codes", ["s", "100", "e", "on", "e", "reverse", "e", "off",
                                 "t", "210", "f", "255", "l", "1:2:3"]))
    s.append(("empty and lone-stop numbers", ["s", "100", "s", "", "d", "", "t", "", "p", ".::",
                                              "l", "::.", "l", "1:1:1"]))
    s.append(("a line too long", ["s", "100", "l", "2" * 260 + "::", "l", "3::"]))
    return s


def readme_examples(path):
    """The examples of the README's compatibility page: each command line,
    and the lines shown under it, without their notes and trailing blanks."""
    out = []
    inside = False
    shown = None
    with open(path, encoding="utf-8") as f:
        for text in f:
            if text.startswith("## "):
                inside = text.strip() == "## Compatibility"
            m = re.match(r"^\s+\$ pelmark (.*)$", text) if inside else None
            if m:
                shown = []
                out.append(("README: pelmark " + m.group(1), unword(shlex.split(m.group(1))),
                            shown))
            elif shown is not None and text.startswith("      ") and text.strip():
                shown.append(re.sub(r"\s+<-.*$", "", text.rstrip("\n")).strip())
            else:
                shown = None
    return out


NO_END = "File ended with no percent sign or program end"


def die_with_test():
    """In rs274, before it starts: the kernel kills it when the test is
    gone, however the test ended, so that it never goes on at full CPU."""
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def rs274_run(ngc, work, limit_s=60):
    """Runs rs274 on a file, with a fresh home: whether it ended by itself,
    and what it said.  One that goes on is killed once it has said twice
    that the file has no end, or at the limit."""
    home = tempfile.mkdtemp(dir=work)
    for name in ("run.var", "tool.tbl"):
        open(os.path.join(home, name), "w").close()
    with open(os.path.join(home, "machine.ini"), "w") as f:
        f.write("[RS274NGC]\n")
    p = subprocess.Popen(["rs274", "-g", "-n", "0", "-i", os.path.join(home, "machine.ini"),
                          "-t", os.path.join(home, "tool.tbl"), "-v",
                          os.path.join(home, "run.var"), ngc],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, cwd=home, env=dict(os.environ, HOME=home),
                         preexec_fn=die_with_test)
    timer = threading.Timer(limit_s, p.kill)
    timer.start()
    said, seen = [], 0
    for line in p.stdout:
        said.append(line.decode("utf-8", "replace"))
        seen += NO_END in said[-1]
        if seen >= 2:
            p.kill()
            break
    p.stdout.close()
    ended = seen < 2 and p.wait() == 0 and timer.is_alive()
    timer.cancel()
    p.wait()
    return ended, "".join(said)


def program_end(pelmark, readme, work):
    """The README's word on M2: a run's output alone never ends, and its
    recipe for a file that does, run as it stands."""
    problems = []
    pelmark = os.path.abspath(pelmark)
    bare = os.path.join(work, "bare.ngc")
    with open(bare, "wb") as f:
        f.write(subprocess.run([pelmark, "-s", "3000", "-z", "xy", "-p", "10:20:"],
                               stdout=subprocess.PIPE, check=True).stdout)
    ended, said = rs274_run(bare, work)
    if ended or NO_END not in said:
        problems.append("without M2, rs274 ended: %r" % said[-300:])
    recipes = []
    if readme is not None:
        with open(readme, encoding="utf-8") as f:
            recipes = [m.group(1) for m in (re.match(r"^\s+(\{ pelmark .*M2.*\} >job\.ngc)$", t)
                                            for t in f) if m]
    if readme is not None and not recipes:
        problems.append("the README gives no recipe for a file that ends in M2")
    for recipe in recipes:
        subprocess.run(["bash", "-c", recipe.replace("{ pelmark", "{ " + shlex.quote(pelmark))],
                       cwd=work, check=True)
        words = shlex.split(recipe[len("{ pelmark"):recipe.index(";")])
        want = subprocess.run([pelmark] + words, stdout=subprocess.PIPE).stdout + b"M2\r\n"
        with open(os.path.join(work, "job.ngc"), "rb") as f:
            if f.read() != want:
                problems.append("%s: the file is not the output and M2" % recipe)
        ended, said = rs274_run(os.path.join(work, "job.ngc"), work)
        if not ended or NO_END in said:
            problems.append("%s: rs274 did not end by itself: %r" % (recipe, said[-300:]))
    return problems


def main():
    if len(sys.argv) < 2:
        print("usage: linuxcnc_test.py PELMARK [README]", file=sys.stderr)
        return 2
    from shutil import which
    if which("rs274") is None:
        print("rs274 (LinuxCNC, Debian package linuxcnc-uspace) is not installed: skipped")
        return 77
    problem = preload_problem()
    if problem:
        print(problem + ": skipped")
        return 77
    pelmark = sys.argv[1]
    global WITH_ARG
    options = help_options(pelmark)
    WITH_ARG = "".join(letter for letter, arg in options if arg)
    cases = scenarios()
    # Every option the help names goes through the interpreter, and the
    # model knows what it must make of it.
    sent = set()
    for _, ops, *_ in cases:
        i = 0
        while i < len(ops):
            sent.add(ops[i])
            i += 2 if ops[i] in WITH_ARG else 1
    unsent = [letter for letter, _ in options if letter != "h" and letter not in sent]
    if unsent:
        print("FAIL no scenario sends " + ", ".join("-" + letter for letter in unsent))
        return 1
    if len(sys.argv) > 2:
        examples = readme_examples(sys.argv[2])
        if not examples:
            print("FAIL the README has no compatibility examples")
            return 1
        cases += examples
    failed = 0
    every = [letter for letter, _ in options if letter != "h"]
    checked = {}
    with tempfile.TemporaryDirectory() as work:
        for name, options, *shown in cases:
            meaning = {}
            problems = check(pelmark, options, work, *shown, meaning=meaning)
            print(("FAIL " if problems else "ok   ") + name)
            for p in problems:
                print("    " + p)
            failed += bool(problems)
            if not problems:
                for letter, kinds in meaning.items():
                    checked.setdefault(letter, set()).update(kinds)
        # Each option's meaning checked where the interpreter accepts it,
        # unless its codes are not this controller's at all.
        unchecked = [letter for letter in every
                     if not checked.get(letter, set()) & {"accepted", "foreign"}]
        print(("FAIL " if unchecked else "ok   ") + "every option's meaning checked where it is accepted")
        if unchecked:
            print("    no passing scenario where the interpreter accepts " +
                  ", ".join("-" + letter for letter in unchecked))
        failed += bool(unchecked)
        cases.append(None)
        problems = program_end(pelmark, sys.argv[2] if len(sys.argv) > 2 else None, work)
        print(("FAIL " if problems else "ok   ") + "a program ends only with M2")
        for p in problems:
            print("    " + p)
        failed += bool(problems)
        cases.append(None)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
