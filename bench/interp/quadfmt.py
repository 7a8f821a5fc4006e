# '%12.3f' on a million floats, joined: the same work as quadfmt.apl.
import random, time
v = [random.randrange(1000000000) * 0.001 for _ in range(1000000)]
best = 1e9
for _ in range(5):
    t = time.perf_counter(); s = ''.join(['%12.3f' % x for x in v]); t = time.perf_counter() - t
    best = min(best, t)
print(f"quadfmt {len(s)}")
print(f"quadfmt {best*1000:.0f}")
