import time, zlib, numpy as np
a = np.arange(1, 65522) % 65521
x = np.resize((-125 + (a * a) % 251).astype(np.int8), 100_000_000).tobytes()
t = time.perf_counter()
o = zlib.compressobj(6, zlib.DEFLATED, 31)
c = o.compress(x) + o.flush()
d = zlib.decompress(c, 31)
print(round((time.perf_counter() - t) * 1000))
