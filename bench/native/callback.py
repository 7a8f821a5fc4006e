# 1e5 CFUNCTYPE callbacks: the library calls a Python function with two words each time.
import ctypes, sys, time
lib = ctypes.CDLL(sys.argv[1])
CB = ctypes.CFUNCTYPE(None, ctypes.c_int64, ctypes.c_int64)
def cb(a, b):
    return None
f = CB(cb)
lib.enumerate.argtypes = [CB, ctypes.c_int32]
lib.enumerate.restype = ctypes.c_int32
t = time.perf_counter()
r = lib.enumerate(f, 100000)
t = time.perf_counter() - t
print('callback')
print(r)
print(round(t * 1000))
