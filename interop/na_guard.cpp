// The fault guard of native calls: a segmentation, bus, arithmetic or
// illegal-instruction fault inside native code returns to the call that
// was guarded instead of ending the interpreter there.
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ffi.h>
#include "na_call.h"

namespace {

constexpr int GUARDED[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t ALT_STACK_BYTES = 1 << 16;  // tuned: room for the handler after a stack overflow
struct sigaction previous[4];
bool installed = false;

thread_local sigjmp_buf* guard = nullptr;
thread_local bool alt_stack_set = false;

void on_fault(int s, siginfo_t* info, void* context) {
    if (na_native_depth > 0 && guard) siglongjmp(*guard, s);
    for (int i = 0; i < 4; i++) {
        if (GUARDED[i] != s) continue;
        const struct sigaction& old = previous[i];
        if (old.sa_flags & SA_SIGINFO) {
            if (old.sa_sigaction) return old.sa_sigaction(s, info, context);
        } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            return old.sa_handler(s);
        }
        // the default action: let the signal take the process
        signal(s, SIG_DFL);
        raise(s);
        return;
    }
}

void install() {
    installed = true;
    for (int i = 0; i < 4; i++) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(GUARDED[i], &sa, &previous[i]);
    }
}

void alternate_stack() {
    alt_stack_set = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    stack_t ss{};
    ss.ss_sp = malloc(ALT_STACK_BYTES);
    ss.ss_size = ALT_STACK_BYTES;
    if (ss.ss_sp) sigaltstack(&ss, nullptr);
}

}  // namespace

// At most six integer and eight floating arguments travel in registers, the
// integers in their order and the floats in theirs, whatever the mix: one
// call with every register loaded serves each such signature.
using int_call = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double,
                              double, double, double, double, double);
using float_call = double (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double,
                              double, double, double, double, double);

void register_call(const na_program* p, void* result, const uint64_t (*words)[2]) {
    uint64_t in[6] = {};
    double fl[8] = {};
    unsigned ni = 0, nf = 0;
    for (unsigned i = 0; i < p->arg_count; i++) {
        if (p->float_args[i]) memcpy(&fl[nf++], words[i], 8);
        else in[ni++] = words[i][0];
    }
    if (p->direct == 1) {
        uint64_t r = reinterpret_cast<int_call>(p->entry)(in[0], in[1], in[2], in[3], in[4], in[5], fl[0], fl[1],
                                                         fl[2], fl[3], fl[4], fl[5], fl[6], fl[7]);
        memcpy(result, &r, 8);
    } else {
        double r = reinterpret_cast<float_call>(p->entry)(in[0], in[1], in[2], in[3], in[4], in[5], fl[0], fl[1],
                                                         fl[2], fl[3], fl[4], fl[5], fl[6], fl[7]);
        memcpy(result, &r, 8);
    }
}

void na_guard_escape(uint32_t error) { siglongjmp(*guard, int(NA_ESCAPED + error)); }

thread_local constinit int na_native_depth = 0;

int na_call_guarded(const na_program* p, void* result, void** args, const uint64_t (*words)[2]) {
    if (!installed) install();
    if (!alt_stack_set) alternate_stack();
    // each guarded call keeps its own return point, stacked; the handler
    // runs with its signal unblocked, so no mask needs restoring
    sigjmp_buf here;
    sigjmp_buf* outer = guard;
    if (int code = sigsetjmp(here, 0)) {
        guard = outer;
        na_native_depth--;
        return code == NA_ESCAPED + 0 ? 995 : code >= NA_ESCAPED ? code : 995;
    }
    guard = &here;
    na_native_depth++;
    if (p->direct) register_call(p, result, words);
    else ffi_call(static_cast<ffi_cif*>(p->cif), reinterpret_cast<void (*)()>(p->entry), result, args);
    na_native_depth--;
    guard = outer;
    return 0;
}
