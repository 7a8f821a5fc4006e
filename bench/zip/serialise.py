import time, numpy as np
f = 0.5 + np.arange(1, 10_000_001, dtype=np.float64)
t = time.perf_counter()
b = f.tobytes()
g = np.frombuffer(b, dtype=np.float64).copy()
print(round((time.perf_counter() - t) * 1000))
