# The same test as nc.apl: is each of 100000 names a key of the dictionary?
import time
names = ['v%05d' % i for i in range(1, 100001)]
d = {n: 1 for n in names[1::2]}
t = time.perf_counter()
a = [2 if n in d else 0 for n in names]
b = [2.1 if n in d else 0 for n in names]
t = time.perf_counter() - t
print(f"nc {sum(a) + sum(b)} {t*1000:.0f}")
