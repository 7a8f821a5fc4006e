# Reading and writing the 100 MB UTF-8 file in CPython, as files.apl does.
import sys, time
f = sys.argv[1] + "/lines.txt"; o = sys.argv[1] + "/out.txt"
s = time.perf_counter(); t = open(f, encoding="utf-8").read(); g = time.perf_counter() - s
s = time.perf_counter(); l = open(f, encoding="utf-8").read().splitlines(); gl = time.perf_counter() - s
s = time.perf_counter(); open(o, "w", encoding="utf-8", newline="\r\n").write(t); p = time.perf_counter() - s
print(f"nget {g*1000:.0f}")
print(f"nget_lines {gl*1000:.0f}")
print(f"nput {p*1000:.0f}")
