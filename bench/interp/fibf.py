# Naive doubly recursive Fibonacci on a non-integer argument, as fibf.apl.
import time
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
t = time.perf_counter(); r = fib(20.5); t = time.perf_counter() - t
print(f"fibf {r} {t*1000:.0f}")
