# 1e4 instances of a class with a base class, as newbase.apl.
import time
class B:
    def __init__(self):
        self.y = 2
class Pt(B):
    def __init__(self):
        super().__init__()
        self.x = 1
def news(n):
    r = 0; i = 0
    while i < n:
        p = Pt(); r = r + p.x; i = i + 1
    return r
t = time.perf_counter(); r = news(10000); t = time.perf_counter() - t
print(f"newbase {r} {t*1000:.0f}")
