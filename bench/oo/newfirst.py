# 1e4 instances made into a name that is then dropped, as newfirst.apl.
import time
class Pt:
    def __init__(self):
        self.x = 1
def news(n):
    r = 0; i = 0
    while i < n:
        p = Pt(); r = r + p.x; p = 0; i = i + 1
    return r
t = time.perf_counter(); r = news(10000); t = time.perf_counter() - t
print(f"newfirst {r} {t*1000:.0f}")
