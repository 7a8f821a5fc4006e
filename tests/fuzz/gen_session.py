#!/usr/bin/env python3
# Random session lines fed through the real binary in batches: numbers of
# every form, every glyph, brackets and axes, dfns, ⎕FX'd functions with
# control structures, ⍎ of random text, namespaces, huge and empty shapes and
# invalid UTF-8. After each batch the session must still answer (a last 1+1
# prints 2), exit cleanly and within the time limit, with no system error in
# its output and no sanitizer report on its standard error; a batch that does
# not is kept in the failure folder for replay. A batch past its time is
# interrupted (Ctrl-C) and then judged as any other.
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GLYPHS = list("+-×÷*⍟⌹○!?|⌈⌊⊥⊤⊣⊢=≠≤<>≥≡≢∨∧⍲⍱↑↓⊂⊃⊆⌷⍋⍒⍳⍸∊⍷∪∩~/\\⌿⍀,⍪⍴⌽⊖⍉¨⍨⍣.∘⍤⍥@⍞⎕⍠⌸⌺⍬⍎⍕⋄⍝→←")
MONADIC = list("+-×÷*⍟○!?|⌈⌊⊣⊢≡≢~↑↓⊂⊃⊆⍋⍒⍳⍸∊∪,⍪⍴⌽⊖⍉⍕⍎") + ["⎕UCS", "⎕NC", "⎕DR"]
DYADIC = list("+-×÷*⍟○!?|⌈⌊⊥⊤⊣⊢=≠≤<>≥≡≢∨∧⍲⍱↑↓⊂⊃⌷⍳⍷∪∩~/\\⌿⍀,⍪⍴⌽⊖⍉∊") + ["⎕DR"]
OPERATORS = ["/", "\\", "⌿", "⍀", "¨", "⍨", "∘.", ".", "⍤1", "⍣2", "@1", "⌸", "⍥≢"]
SYSVARS = ["⎕IO", "⎕ML", "⎕CT", "⎕PP", "⎕FR", "⎕DCT", "⎕DIV", "⎕RL", "⎕PW", "⎕AV", "⎕A",
           "⎕D", "⎕TS", "⎕AI", "⎕SI", "⎕LC", "⎕EN", "⎕DM", "⎕DMX", "⎕NL 3", "⎕WA", "⎕THIS", "⎕NULL"]
NAMES = ["A", "B", "x", "y", "∆z", "_q", "ns.a", "ns", "F", "G", "op"]
# no :GoTo, :Continue, :While or :Repeat with a random condition: a branch back is a loop that
# never ends, which is the program's choice and not a fault
KEYWORDS = [":If", ":Else", ":ElseIf", ":EndIf", ":EndWhile", ":Until", ":For",
            ":In", ":EndFor", ":Select", ":Case", ":EndSelect", ":Trap", ":EndTrap", ":Return",
            ":Leave", ":With", ":EndWith", ":Hold", ":EndHold"]

# Under the relocation switch every allocation moves the whole heap: sizes
# stay small there so that a batch ends in reasonable time.
SMALL = False


def number(r):
    forms = [
        lambda: str(r.randint(0, 9)),
        lambda: str(r.randint(-10**6, 10**6)).replace("-", "¯"),
        lambda: "¯" * r.randint(1, 3) + str(r.randint(0, 99)),
        lambda: f"{r.random() * 10 ** r.randint(-5, 5):.{r.randint(0, 12)}f}",
        lambda: f"{r.randint(1, 9)}E{r.choice(['', '¯', '-'])}{r.choice([0, 1, 10, 308, 309, 400, 6144, 6145, 99999])}",
        lambda: f"{r.randint(0, 9)}J{r.randint(-9, 9)}".replace("-", "¯"),
        lambda: f"{r.randint(0, 9)}.{r.randint(0, 9)}j¯{r.randint(0, 9)}e{r.randint(0, 40)}",
        lambda: "." + str(r.randint(0, 999)),
        lambda: "¯." + str(r.randint(0, 99)),
        lambda: "9" * r.randint(10, 40),
        lambda: "0." + "0" * r.randint(0, 30) + "1",
        lambda: r.choice(["1E", "E1", "1J", "J1", "1..2", "1e1e1", "¯", "¯¯1", "0x10", "1_000", "1.2.3", "9E99999999999"]),
        lambda: "".join(r.choice("0123456789.¯EJej ") for _ in range(r.randint(1, 12))),
        lambda: str(2 ** r.choice([7, 8, 15, 16, 31, 32, 53, 63, 64]) + r.randint(-1, 1)),
    ]
    return r.choice(forms)()


def strand(r):
    return " ".join(number(r) for _ in range(r.randint(1, 5)))


def string(r):
    s = "".join(r.choice(GLYPHS + list("abcXYZ '") ) for _ in range(r.randint(0, 8)))
    return "'" + s.replace("'", "''") + "'"


def shape(r):
    if SMALL:
        return r.choice(["0", "⍬", "0 0", "1 0 3", "3", "2 3", "2 2 2", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                         "1E9", "2*40", "1E300", "¯1", "0.5", "3 0 1E9", "65536 65536"])
    return r.choice(["0", "⍬", "0 0", "1 0 3", "3", "2 3", "2 2 2", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                     "1E9", "1E6", "2*40", "1E300", "¯1", "0.5", "100000", "3 0 1E9", "65536 65536"])


def primary(r, depth):
    k = r.randint(0, 11)
    if depth > 3 or k < 3:
        return r.choice([strand(r), string(r), r.choice(NAMES), r.choice(SYSVARS), "⍬", "⍳5", "'abc'"])
    if k == 3:
        return f"({expr(r, depth + 1)})"
    if k == 4:
        return f"({shape(r)}⍴{primary(r, depth + 1)})"
    if k == 5:
        return f"{primary(r, depth + 1)}[{index(r, depth)}]"
    if k == 6:
        return f"({dfn(r, depth + 1)} {primary(r, depth + 1)})"
    if k == 7:
        return f"(⍎{string(r)})"
    if k == 8:
        return f"(⊂{primary(r, depth + 1)})"
    if k == 9:
        return f"({primary(r, depth + 1)} {primary(r, depth + 1)})"
    if k == 10:
        return f"(⍳{r.choice(['0', '1', '2 3', '10', '⍬', '0 0'])})"
    return f"({r.choice(NAMES)}←{expr(r, depth + 1)})"


def index(r, depth):
    parts = [r.choice(["", expr(r, depth + 1), "1", "⍬", "0", "2 1", "⊂1 1"]) for _ in range(r.randint(1, 3))]
    return ";".join(parts)


def function(r, depth):
    k = r.randint(0, 6)
    if k == 0 and depth < 3:
        return dfn(r, depth + 1)
    if k == 1:
        return r.choice(DYADIC) + r.choice(OPERATORS)
    if k == 2:
        return r.choice(DYADIC) + f"[{r.choice(['1', '2', '0.5', '¯1', '99', '⍬'])}]"
    if k == 3:
        return r.choice(["F", "G", "op", "{⍺⍺ ⍵}"])
    return r.choice(DYADIC + MONADIC)


def expr(r, depth=0):
    k = r.randint(0, 5)
    if depth > 4 or k == 0:
        return primary(r, depth + 1)
    if k == 1:
        return f"{function(r, depth)} {expr(r, depth + 1)}"
    if k in (2, 3):
        return f"{primary(r, depth + 1)} {function(r, depth)} {expr(r, depth + 1)}"
    if k == 4:
        return f"{r.choice(NAMES)}{r.choice(['', '[' + index(r, depth) + ']', r.choice(DYADIC)])}←{expr(r, depth + 1)}"
    return f"({r.choice(NAMES)} {r.choice(NAMES)})←{expr(r, depth + 1)}"


def dfn(r, depth):
    body = []
    for _ in range(r.randint(1, 3)):
        s = expr(r, depth + 1)
        if r.random() < 0.3:
            s = f"{expr(r, depth + 2)}:{s}"
        if r.random() < 0.1:
            s = f"⍺←{primary(r, depth + 2)}"
        body.append(s)
    return "{" + r.choice([" ⋄ ", "⋄"]).join(body) + "}"


def tradfn(r):
    """⎕FX of a function whose branches only go forward, so it ends."""
    name = r.choice(["F", "G", "op"])
    header = r.choice([f"r←{name} w", f"r←a {name} w", f"{name}", f"r←{name}", f"r←(f {name}) w",
                       f"r←{name} w;x;y", f"{{r}}←{{a}}{name} w"])
    lines = ["r←0"]
    n = r.randint(1, 8)
    stack = []
    for i in range(n):
        k = r.randint(0, 9)
        if k == 0:
            lines.append(f":If {expr(r, 2)}"); stack.append(":EndIf")
        elif k == 1:
            lines.append(f":For x :In {r.choice(['⍳3', '⍬', '1 2', '⍳0', 'w'])}"); stack.append(":EndFor")
        elif k == 2:
            lines.append(f":Trap {r.choice(['0', '11', '999', '3 4'])}"); stack.append(":EndTrap")
        elif k == 3 and r.random() < 0.3:
            # loops count with a name no random line assigns
            c = f"k{len(stack)}"
            lines.append(f"{c}←0")
            if r.random() < 0.5:
                lines.append(f":While {c}<3"); lines.append(f"{c}←{c}+1"); stack.append(":EndWhile")
            else:
                lines.append(":Repeat"); lines.append(f"{c}←{c}+1"); stack.append(f":Until {c}≥3")
        elif k == 3 and stack:
            lines.append(stack.pop())
        elif k == 4:
            lines.append(f"→{r.choice(['0', '(w≡w)/0', '⍬', str(len(lines) + 3)])}")
        elif k == 5:
            lines.append(r.choice(KEYWORDS) + " " + r.choice(["", expr(r, 3)]))
        elif k == 6:
            lines.append(f"r←{expr(r, 2)}")
        else:
            lines.append(expr(r, 2))
    while stack:
        lines.append(stack.pop())
    quoted = " ".join("'" + l.replace("'", "''") + "'" for l in [header] + lines)
    return f"⎕FX {quoted}"


def random_text(r, n):
    pool = GLYPHS + list("0123456789abcXYZ ()[]{}';:⍺⍵∇¯.")
    return "".join(r.choice(pool) for _ in range(n))


def line(r):
    k = r.randint(0, 19)
    if k < 7:
        return expr(r)
    if k == 7:
        return tradfn(r)
    if k == 8:
        return f"{r.choice(['F', 'G', 'op'])} {expr(r, 2)}"
    if k == 9:
        t = random_text(r, r.randint(0, 30))
        return "⍎'" + t.replace("'", "''") + "'"
    if k == 10:
        return r.choice(["ns←⎕NS ''", "ns.a←⍳3", "ns.(a+1)", "ns.f←{⍵}", "#.ns.a", "⎕CS 'ns'", "⎕CS '#'",
                         "⎕THIS", "ns2←⎕NS 'ns'", "ns.ns←ns", "(ns ns).a", "⎕NC 'ns'", "ns.⎕NL 2", ")NS x",
                         ")CS", ")CLEAR", ")SIC", ")SI", ")FNS", ")VARS", "→", "⎕EX 'ns'", "##.a"])
    if k == 11:
        return f"{shape(r)}⍴{primary(r, 2)}"
    if k == 12:
        # deep recursion of dfns and defined functions
        d = r.choice([10, 100] if SMALL else [10, 1000, 100000, 1000000])
        return r.choice([f"{{⍵=0:0 ⋄ 1+∇ ⍵-1}} {d}", f"{{⍵=0:⍵ ⋄ ∇ ⍵-1}} {d}",
                         f"⎕FX 'r←D n' 'r←0' '→(n≤0)/0' 'r←1+D n-1'", f"D {d}",
                         f"{d} {{⍺=0:⍵ ⋄ (⍺-1)∇⊂⍵}} 1 2"])
    if k == 13:
        n = r.choice([10, 100, 1000] if SMALL else [100, 1000, 10000, 100000])
        return r.choice(["(" * n + "1" + ")" * n, "{" * n + "⍵" + "}" * n + " 1", "[" * n + "]" * n,
                         "⍎'" + "(" * n + "1" + ")" * n + "'", "⍎'" + "{" * n + "⍵" + "}" * n + " 1'",
                         "1" + "+1" * n, "⊂" * n + "1", "'" + "x" * (n * 10) + "'"])
    if k == 14:
        return "".join(r.choice(GLYPHS + list("()[]{}'")) for _ in range(r.randint(0, 20)))
    if k == 15:
        return r.choice(["\x00", "a\x00b", "'\x00'", "⎕UCS 0", "⎕UCS 1114111", "⎕UCS 55296", "⎕UCS ¯1",
                         "⎕UCS 1114112", "⎕UCS 2*31", "⎕UCS 'abc'", "⎕UCS ⍳300"])
    if k == 16:
        return f"{r.choice(NAMES)}[{index(r, 2)}]{r.choice(DYADIC + [''])}←{expr(r, 2)}"
    if k == 17:
        return f"({r.choice(['1↑', '⊃', '2↓', '⌽', ',', '⍉'])}{r.choice(NAMES)})←{expr(r, 2)}"
    if k == 18:
        return f"{r.choice(SYSVARS)}←{expr(r, 2)}"
    return f"⍎{string(r)}"


INVALID_UTF8 = [b"\xff", b"\xc0\x80", b"\xe2\x8d", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\x80\x80", b"\xf8\x88\x80\x80\x80"]


# names the random lines mention, so that most lines get past VALUE ERROR
PRELUDE = [b"A\xe2\x86\x90\xe2\x8d\xb35", b"B\xe2\x86\x902 3\xe2\x8d\xb4\xe2\x8d\xb36", b"x\xe2\x86\x90'abc'", b"y\xe2\x86\x901.5 \xc2\xaf2",
           "∆z←(1 2)(3 'a')".encode(), "_q←0".encode(), "ns←⎕NS ''".encode(), "ns.a←⍳3".encode(),
           "F←{⍺←0 ⋄ ⍺+⍵}".encode(), "G←⌽".encode(), "op←{⍺←⊢ ⋄ ⍺ ⍺⍺ ⍵}".encode()]


# A system error the session survives, and the reports of the sanitizers and
# of UBSan, which may let the process go on. FILE SYSTEM ERROR is an ordinary
# APL error.
SYSTEM_ERROR = re.compile(rb"Syserror|(?<!FILE )SYSTEM ERROR")
SANITIZER = re.compile(rb"Sanitizer|runtime error:|==[0-9]+==(ERROR|WARNING)|SUMMARY: ")


def judge(p):
    """What is wrong with a finished run, or None."""
    if p.returncode != 0:
        return f"exit {p.returncode}"
    m = SANITIZER.search(p.stderr)
    if m:
        return "sanitizer report: " + p.stderr[m.start():].split(b"\n", 1)[0].decode("utf-8", "replace")
    if SYSTEM_ERROR.search(p.stdout) or SYSTEM_ERROR.search(p.stderr):
        return "system error"
    if p.stdout.rstrip(b"\n").split(b"\n")[-1:] != [b"2"]:
        return "no answer"
    return None


def closed(text):
    """The line with its dfns and its last string closed: a script reads a
    line that leaves a { open on into the next ones, which would take the
    rest of the batch, its check included, into one dfn."""
    depth, quoted = 0, False
    for i, c in enumerate(text):
        if c == "'":
            quoted = not quoted
        elif quoted:
            continue
        elif c == "⍝":
            text = text[:i]
            break
        elif c == "{":
            depth += 1
        elif c == "}":
            depth = max(depth - 1, 0)
    return text + ("'" if quoted else "") + "}" * depth


def batch(r, n):
    out = list(PRELUDE)
    for _ in range(n):
        b = closed(line(r)).encode("utf-8")
        if r.random() < 0.05:
            p = r.randint(0, len(b))
            b = b[:p] + r.choice(INVALID_UTF8) + b[p:]
        out.append(b.replace(b"\n", b" "))
    # the suspended work of the batch goes before the check: the answer
    # must come whatever the batch left on the state indicator; the blank
    # lines feed a ⍞ that a random line left waiting
    out += [b""] * 6 + [b")SIC", b"1+1"]
    return b"\n".join(out) + b"\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("binary")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--batch", type=int, default=40)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--extra", default="", help="extra switches, e.g. -DS")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--failures", default="fuzz-failures")
    ap.add_argument("--replay", help="run one saved batch file and report")
    ap.add_argument("--small", action="store_true", help="small sizes only (for the relocation switch)")
    a = ap.parse_args()
    global SMALL
    SMALL = a.small
    extra = a.extra.split()
    os.makedirs(a.failures, exist_ok=True)
    seed = a.seed if a.seed is not None else int(time.time())
    r = random.Random(seed)
    end = time.time() + a.seconds
    work = tempfile.mkdtemp(prefix="tavrel-gen-")
    try:
        return run(a, r, seed, end, extra, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# A batch past its time gets Ctrl-C, as a user would give it: a line that
# never ends by the language's own rules (f⍣g whose g never holds) stops
# with INTERRUPT and the batch goes on to its check. Only a batch that the
# interrupts do not bring to its end is hung.
INTERRUPTS = 3


class Finished:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run_batch(cmd, timeout, cwd, env):
    """The finished run and the number of interrupts it took; raises
    TimeoutExpired when it does not end."""
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env)
    for interrupts in range(INTERRUPTS + 1):
        try:
            out, err = p.communicate(timeout=timeout)
            return Finished(p.returncode, out, err), interrupts
        except subprocess.TimeoutExpired:
            if interrupts == INTERRUPTS:
                break
            p.send_signal(signal.SIGINT)
    p.kill()
    p.communicate()
    raise subprocess.TimeoutExpired(cmd, timeout)


def run(a, r, seed, end, extra, work):
    batches = lines = failures = hangs = slow = interrupted = 0
    # what a batch writes (saved files, dumps, settings) stays in the work folder
    env = dict(os.environ, TMPDIR=work, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    while time.time() < end or a.replay:
        data = open(a.replay, "rb").read() if a.replay else batch(r, a.batch)
        path = os.path.join(work, "batch.apl")
        with open(path, "wb") as f:
            f.write(data)
        verdict = None
        try:
            p, taken = run_batch([a.binary] + extra + ["-script", path], a.timeout, work, env)
            verdict = judge(p)
            interrupted += taken > 0 and verdict is None
        except subprocess.TimeoutExpired:
            verdict = "timeout"
            # the relocation switch makes heavy batches very slow: a batch
            # that ends promptly without it is only slow, not hung
            if extra:
                try:
                    q, _ = run_batch([a.binary, "-script", path], a.timeout / 10, work, env)
                    if judge(q) is None:
                        verdict = None
                        slow += 1
                except subprocess.TimeoutExpired:
                    pass
            hangs += verdict is not None
        batches += 1
        lines += data.count(b"\n")
        if verdict:
            failures += 1
            keep = os.path.join(a.failures, f"batch-{seed}-{batches}.apl")
            with open(keep, "wb") as f:
                f.write(data)
            print(f"{verdict}: {keep}", flush=True)
        if a.replay:
            print(verdict or "ok")
            return 1 if verdict else 0
    print(f"seed {seed}: {batches} batches, {lines} lines, {failures} failures ({hangs} timeouts),"
          f" {interrupted} batches ended by Ctrl-C,"
          f" {slow} batches too slow under {a.extra or 'no switch'} but sound without it")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
