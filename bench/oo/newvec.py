# 1e4 instances appended to a list, as newvec.apl.
import time
class Pt:
    def __init__(self):
        self.x = 1
def news(n):
    v = []; i = 0
    while i < n:
        v.append(Pt()); i = i + 1
    return len(v)
t = time.perf_counter(); r = news(10000); t = time.perf_counter() - t
print(f"newvec {r} {t*1000:.0f}")
