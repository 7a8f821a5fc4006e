# 1e5 reads of an instance attribute in a while loop, as field.apl.
import time
class Pt:
    def __init__(self):
        self.x = 1
def reads(n):
    p = Pt(); r = 0; i = 0
    while i < n:
        r = r + p.x; i = i + 1
    return r
t = time.perf_counter(); r = reads(100000); t = time.perf_counter() - t
print(f"field {r} {t*1000:.0f}")
