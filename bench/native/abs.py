# 1e6 calls of the C library's abs through ctypes: ten passes over 1e5 values.
import ctypes, time
cabs = ctypes.CDLL('libc.so.6').abs
cabs.argtypes = [ctypes.c_int]
cabs.restype = ctypes.c_int
v = [-1 - i for i in range(100000)]
def calls(n):
    r = 0
    i = 0
    while i < n:
        r = r + sum([cabs(x) for x in v])
        i = i + 1
    return r
t = time.perf_counter()
r = calls(10)
t = time.perf_counter() - t
print('abs')
print(r)
print(round(t * 1000))
