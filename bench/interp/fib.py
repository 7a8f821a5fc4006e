# Naive doubly recursive Fibonacci, the same algorithm as fib.apl.
import time
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
t = time.perf_counter(); r = fib(25); t = time.perf_counter() - t
print(f"fib {r} {t*1000:.0f}")
