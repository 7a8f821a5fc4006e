// Independent tasks over the parallel runner: each chunk of the run is a
// range of task numbers, read from the chunk's left pointer.
#include "parallel_tasks.h"
#include "parallel.h"
#include "startup.h"

namespace {

constexpr unsigned MOST_TASKS = 64;
void (*task_fn)(void*, unsigned);
void* task_context;

// A task number is the chunk's left pointer counted in 64-byte steps.
void task_chunk(parallel_job* job) {
    uint64_t first = reinterpret_cast<uintptr_t>(job->left) / 64;
    for (uint64_t k = first; k < first + job->count; k++) task_fn(task_context, unsigned(k));
}

}  // namespace

unsigned parallel_task_count(uint64_t n, uint64_t least) {
    if (n < least || parallel_in_chunk() || apl_max_threads <= 1) return 1;
    return unsigned(apl_max_threads) < MOST_TASKS ? unsigned(apl_max_threads) : MOST_TASKS;
}

void parallel_tasks(unsigned count, void (*fn)(void* context, unsigned task), void* context) {
    // inside a chunk (or with one task) the tasks are this thread's own work
    if (count <= 1 || parallel_in_chunk()) {
        for (unsigned k = 0; k < count; k++) fn(context, k);
        return;
    }
    task_fn = fn;
    task_context = context;
    parallel_job job{task_chunk, nullptr, 512, nullptr, 512, nullptr, 512, count, 0, 0, 0, 0};
    parallel_run(&job);
}
