// Parallel execution of large element-wise work: a pool of worker threads
// started on first use, the split of one job into contiguous chunks, and the
// hand-back of errors and exception flags raised in a chunk to the caller.
#pragma once
#include <cstdint>

// Ten words, built by the caller. The kernel processes count elements from
// the three pointers; a chunk's record has error, exception and spare 0 (the
// run keeps what its chunks raised itself).
struct parallel_job {
    void (*kernel)(parallel_job* job);
    const void* left;
    uint64_t left_bits;   // element sizes in bits: 1, 8, 64 or 128
    const void* right;
    uint64_t right_bits;
    void* result;
    uint64_t result_bits;
    uint64_t count;
    uint32_t parameter;
    uint32_t error;       // the error number a chunk raised, 0 none
    uint32_t exception;   // floating-point flags a chunk raised (invalid 1, divide 4, overflow 8)
    uint32_t spare;       // decimal status bits a chunk raised
};
static_assert(sizeof(parallel_job) == 80);

// Runs the job on up to min(thread limit, 64) threads, the caller included,
// in chunks on whole 64-bit words that each thread takes as it comes free,
// from the end (the caller's first); returns when every chunk is done. The
// error of the failing chunk nearest the end is signalled again here (an
// overflow restart restarts the scalar function); the exception flags and
// decimal status of every chunk become the caller's.
void parallel_run(parallel_job* job);

// Called first by scalar_overflow_restart: inside a chunk it abandons the
// chunk (the run restarts the function once all chunks are done); outside a
// run it returns at once.
void parallel_overflow_escape();
// The one-shot error hook while a run is on: back to the failing thread's own
// recovery point with the error number.
[[noreturn]] void parallel_error_escape(uint32_t n);
// Nonzero while this thread (a worker or the caller) runs a chunk: the error
// dispatcher must then leave at once through parallel_error_escape, touching
// nothing shared; the run signals the error again once every chunk is done.
int parallel_in_chunk();

// I-beam 1111 (thread limit; ⍬ gives the processor count) and 1112 (least
// element count of a parallel run).
void parallel_threads_ibeam();
void parallel_threshold_ibeam();
