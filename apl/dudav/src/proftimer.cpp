// The profiler's timers: the implementations by index, which a timer kind
// uses on this system, and their calibration. Each returns seconds.
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include "profile.h"

namespace {

double seconds_of(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; }

double time_of_day() {
    timeval t;
    gettimeofday(&t, nullptr);
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

double thread_usage() {
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double monotonic_clock() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return seconds_of(t);
}

double thread_cpu_clock() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return seconds_of(t);
}

double no_clock() { return 1.0; }

// Indexes 2-5 are another platform's calls: not available here.
double (*const routines[PROFILE_TIMERS])() = {time_of_day, thread_usage, nullptr, nullptr, nullptr,
                                              nullptr, monotonic_clock, thread_cpu_clock, no_clock};

const char16_t* const names[PROFILE_TIMERS] = {
    u"gettimeofday", u"getrusage", u"GetSystemTimeAsFileTime", u"QueryPerformanceCounter",
    u"GetThreadTimes", u"QueryThreadCycleTime", u"clock_gettime(elapsed)", u"clock_gettime(CPU)", u"none",
};

// Steps seen before the calibration settles; tuned: enough for a stable
// median, far below the time limit on any clock finer than a millisecond.
constexpr int CALIBRATION_STEPS = 256;

}  // namespace

const char16_t* timer_name(int index) { return index >= 0 && index < PROFILE_TIMERS ? names[index] : u""; }

double (*timer_routine(int index))() { return index >= 0 && index < PROFILE_TIMERS ? routines[index] : nullptr; }

int timer_select(int kind) {
    static const int cpu[] = {5, 7, 1, 4}, elapsed[] = {3, 6, 0, 2};
    const int* order = kind == PT_CPU ? cpu : kind == PT_ELAPSED ? elapsed : nullptr;
    if (!order) return 8;
    for (int i = 0; i < 4; i++)
        if (routines[order[i]]) return order[i];
    return -1;
}

// The resolution is the smallest change seen between two reads, the coarse
// step the median change: a clock that ticks coarsely shows it there.
bool timer_calibrate(int index, int ms, double* resolution, double* step) {
    double (*read)() = timer_routine(index);
    if (!read || index == 8) return false;
    double steps[CALIBRATION_STEPS];
    int n = 0;
    double end = monotonic_clock() + ms / 1000.0;
    double last = read();
    // bounded by the clock: the loop ends at `end` whatever the timer does
    while (n < CALIBRATION_STEPS && monotonic_clock() < end) {
        double now = read();
        if (now != last) {
            if (now > last) steps[n++] = now - last;
            last = now;
        }
    }
    if (n == 0) return false;
    double low = steps[0];
    for (int i = 1; i < n; i++)
        if (steps[i] < low) low = steps[i];
    // median by partial selection sort: n is small
    for (int i = 0; i <= n / 2; i++) {
        int m = i;
        for (int j = i + 1; j < n; j++)
            if (steps[j] < steps[m]) m = j;
        double t = steps[i];
        steps[i] = steps[m];
        steps[m] = t;
    }
    *resolution = low;
    *step = steps[n / 2];
    return true;
}
