# re.finditer over the 100 MB text collecting match offsets, as search.apl
# does with ⎕S 0: a literal word and (\w+)=?(\d+); best of two runs each.
import re, sys, time
t = open(sys.argv[1] + "/lines.txt").read()
a = []; b = []
for _ in range(2):
    s = time.perf_counter(); m = [x.start() for x in re.finditer("value", t)]; a.append(time.perf_counter() - s)
for _ in range(2):
    s = time.perf_counter(); n = [x.start() for x in re.finditer(r"(\w+)=?(\d+)", t)]; b.append(time.perf_counter() - s)
print(f"search_literal {min(a)*1000:.0f} {len(m)}")
print(f"search_regex {min(b)*1000:.0f} {len(n)}")
