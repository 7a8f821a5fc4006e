import time, zlib, numpy as np
a = np.arange(1, 65522) % 65521
x = np.resize((-125 + (a * a) % 251).astype(np.int8), 100_000_000).tobytes()
t = time.perf_counter()
c = zlib.compress(x, 6)
d = zlib.decompress(c)
print(round((time.perf_counter() - t) * 1000))
