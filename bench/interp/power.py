# The same as power.apl: a one-line function called a million times.
import time
def f(x): return x + 1
t = time.perf_counter()
r = 0
for _ in range(1000000):
    r = f(r)
t = time.perf_counter() - t
print(f"power {r} {t*1000:.0f}")
