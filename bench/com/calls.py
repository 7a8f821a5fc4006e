# 1e5 calls through ctypes of a C function taking and returning one int.
import ctypes, time
cabs = ctypes.CDLL('libc.so.6').abs
cabs.argtypes = [ctypes.c_int]
cabs.restype = ctypes.c_int
def calls(n):
    r = 0
    i = 0
    while i < n:
        r = r + cabs(i)
        i = i + 1
    return r
t = time.perf_counter()
r = calls(100000)
t = time.perf_counter() - t
print('ctypes')
print(r)
print(round(t * 1000))
