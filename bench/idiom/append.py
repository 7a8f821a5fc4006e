# A for loop of single list.append calls, the same algorithm as append.apl.
import time
def append(n):
    x = [0]
    for i in range(1, n + 1):
        x.append(i)
    return x
t = time.perf_counter(); r = append(1000000); t = time.perf_counter() - t
print(f"append {sum(r)} {t*1000:.0f}")
