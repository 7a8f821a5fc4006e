# 1e5 calls of an instance method in a while loop, as method.apl.
import time
class Pt:
    def __init__(self):
        self.x = 1
    def get(self):
        return self.x
def calls(n):
    p = Pt(); r = 0; i = 0
    while i < n:
        r = r + p.get(); i = i + 1
    return r
t = time.perf_counter(); r = calls(100000); t = time.perf_counter() - t
print(f"method {r} {t*1000:.0f}")
