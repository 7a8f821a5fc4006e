// Machine contexts: contexts started on stacks of their own take turns with
// the caller; each keeps its own locals, callee-saved registers and
// floating-point rounding, and the signal mask is the process thread's
// whatever context runs.
#include <gtest/gtest.h>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include "machine_context.h"

namespace machine_context_test {

namespace {

constexpr size_t STACK = 256 * 1024;

machine_context main_ctx, ctx[2];
int turn_log[16];
int turns = 0;
int rounding_seen[2];

// Each context counts on its own stack and gives way after every step; the
// other one sets a different rounding meanwhile.
template <int Which>
void body() {
    volatile int local = 100 * (Which + 1);
    std::fesetround(Which ? FE_DOWNWARD : FE_UPWARD);
    for (int i = 0; i < 3; i++) {
        turn_log[turns++] = local + i;
        machine_context_switch(&ctx[Which], Which ? &main_ctx : &ctx[1]);
    }
    rounding_seen[Which] = std::fegetround();
    machine_context_switch(&ctx[Which], &main_ctx);
    for (;;) machine_context_switch(&ctx[Which], &main_ctx);
}

void* stack() {
    void* s = mmap(nullptr, STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(s, MAP_FAILED);
    return s;
}

TEST(MachineContext, ContextsTakeTurnsKeepingTheirOwnState) {
    void* s0 = stack();
    void* s1 = stack();
    machine_context_make(&ctx[0], s0, STACK, body<0>);
    machine_context_make(&ctx[1], s1, STACK, body<1>);
    sigset_t before, after;
    sigprocmask(SIG_SETMASK, nullptr, &before);
    int round_here = std::fegetround();
    volatile int64_t mine = 7;
    // 0 runs a step and hands to 1, which hands back here: three rounds
    for (int r = 0; r < 3; r++) machine_context_switch(&main_ctx, &ctx[0]);
    EXPECT_EQ(std::fegetround(), round_here);
    EXPECT_EQ(mine, 7);
    // each finishes in turn and reports its own rounding
    machine_context_switch(&main_ctx, &ctx[0]);
    machine_context_switch(&main_ctx, &ctx[1]);
    EXPECT_EQ(rounding_seen[0], FE_UPWARD);
    EXPECT_EQ(rounding_seen[1], FE_DOWNWARD);
    const int expected[] = {100, 200, 101, 201, 102, 202};
    ASSERT_EQ(turns, 6);
    for (int i = 0; i < 6; i++) EXPECT_EQ(turn_log[i], expected[i]) << i;
    sigprocmask(SIG_SETMASK, nullptr, &after);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGUSR1})
        EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << sig;
    EXPECT_EQ(std::fegetround(), round_here);
    munmap(s0, STACK);
    munmap(s1, STACK);
}

}  // namespace

}  // namespace machine_context_test
