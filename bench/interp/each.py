# The same item-by-item work as each.apl: a small function on every item.
import time
v = list(range(1, 100001)); w = [0.5 * i for i in v]
t = time.perf_counter()
a = list(map(lambda x: [x, 1.5], v))
b = list(map(lambda x, y: x + y * 2.5, v, w))
t = time.perf_counter() - t
print(f"each {sum(sum(p) for p in a) + sum(b)} {t*1000:.0f}")
