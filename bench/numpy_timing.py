# Timing shared by the numpy comparison scripts: the mean time of one call in
# milliseconds, over as many calls as fit in min_time seconds after a warm-up.
import time


def mean_ms(f, min_time=0.5):
    f()
    reps, t0 = 0, time.perf_counter()
    while True:
        f()
        reps += 1
        el = time.perf_counter() - t0
        if el >= min_time:
            return el / reps * 1e3
