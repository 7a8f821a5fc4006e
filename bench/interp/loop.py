# A while loop of scalar additions, the same algorithm as loop.apl.
import time
def loop(n):
    r = 0; i = 0
    while i < n:
        r = r + i; i = i + 1
    return r
t = time.perf_counter(); r = loop(1000000); t = time.perf_counter() - t
print(f"loop {r} {t*1000:.0f}")
