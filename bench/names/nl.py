# The same test as nl.apl: the sorted keys of a dictionary of 100000 entries
# made in a scrambled order, twice.
import time
d = {}
for i in range(1, 100001):
    d['v%05d' % (1 + (7919 * i) % 100000)] = 1
t = time.perf_counter()
a = sorted(d.keys())
b = sorted(d.keys())
t = time.perf_counter() - t
print(f"nl {len(a)} {len(b)} {t*1000:.0f}")
