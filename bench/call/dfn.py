# 1e5 calls of a small function in a while loop.
import time
def inc(x):
    return x + 1
def calls(n):
    r = 0
    i = 0
    while i < n:
        r = inc(r)
        i = i + 1
    return r
t = time.perf_counter()
r = calls(100000)
t = time.perf_counter() - t
print('dfn')
print(r)
print(round(t * 1000))
