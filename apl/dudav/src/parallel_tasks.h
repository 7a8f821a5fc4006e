// Independent tasks on the worker threads: task k of a run is the call
// fn(context, k), taken by whichever thread is free; the call returns when
// every task is done. Tasks must raise no error and allocate nothing.
#pragma once
#include <cstdint>

// How many tasks a run over n elements is worth cutting into: the thread
// limit when n is at least least (and a run may start), else 1.
unsigned parallel_task_count(uint64_t n, uint64_t least);
void parallel_tasks(unsigned count, void (*fn)(void* context, unsigned task), void* context);
