# '%8.2f' on a million floats below 10000, joined: the same work as fixed.apl.
import random, time
v = [random.randrange(1000000) * 0.01 for _ in range(1000000)]
best = 1e9
for _ in range(5):
    t = time.perf_counter(); s = ''.join(['%8.2f' % x for x in v]); t = time.perf_counter() - t
    best = min(best, t)
print(f"fixed {len(s)}")
print(f"fixed {best*1000:.0f}")
