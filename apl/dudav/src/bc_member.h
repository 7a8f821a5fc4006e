// Compiled calls of an outside object's member (obj.Member args): the object
// module answers them straight from the call site when it knows the member.
#pragma once
#include "pocket.h"

// A number passed to or answered by a member call of the quick lines: d when
// is_float, else i; is_truth for a Boolean answer (the shared 0 or 1).
struct member_number {
    double d;
    int32_t i;
    uint8_t is_float, is_truth;
};
// quick_call's answers.
constexpr int MQ_NONE = 0, MQ_ANSWER = 1, MQ_WALK = 2;

struct bc_member_hooks {
    // whether ns is an object whose member calls the module answers
    bool (*site)(pocket* ns);
    // calls member (a node of ns's tree) with Rarg into Rslt: 0 when the
    // module does not know it as a function yet (nothing was called), 1
    // when called, 2 when first asked only the first item of a result of
    // several and Rslt is that item
    int (*call)(pocket* ns, pocket* member, bool first);
    // a token for member of ns when the module knows it as a function, else 0
    uint64_t (*token)(pocket* ns, pocket* member);
    // the member's function made again from its token (a new counted
    // object), or nullptr when the token no longer stands for it
    pocket* (*function)(pocket* ns, pocket* member, uint64_t token);
    // calls the member of ns the token stands for, with Rarg into Rslt, as
    // call does; 0 when the token no longer stands (nothing was called)
    int (*call_token)(pocket* ns, uint64_t token, bool first);
    // ⊃ns.Member arg on the quick lines: the member the token stands for
    // called as call_token calls it with the one number arg, nothing else
    // touched. MQ_NONE when it cannot be called so (nothing was called),
    // MQ_ANSWER with the plain number it gave in *out, MQ_WALK when its
    // outcome is one the walk must turn into a value or an error: kept for
    // the walk's own call (see member_handover).
    int (*quick_call)(pocket* ns, uint64_t token, const member_number* arg, member_number* out);
    // the last quick call's outcome is kept for the walk after all
    void (*quick_keep)();
    // an outcome kept and not taken goes
    void (*quick_drop)();
};
extern bc_member_hooks bc_member_table;

// A quick line that has called a member and cannot finish its statement
// hands the statement to the walk from its start, the call's outcome kept:
// the walk's next call of the member in that statement takes the outcome
// instead of calling the server again, so the call is made once. Begun as
// the statement goes to the walk; the statement start that follows makes it
// the running statement's, the next one ends it.
void member_handover_begin();
// Each statement start.
extern uint8_t member_handover;
void member_handover_step();
inline void member_handover_statement() {
    if (member_handover) [[unlikely]] member_handover_step();
}
// The module, before calling: true (once) when the kept outcome is the
// running statement's to take.
bool member_handover_take();

// At compile time: whether the name holds such an object's namespace now.
bool bc_member_site(pocket* node);
// At run time, obj and member nodes of the running function's name list:
// the call's answer as above, Rarg emptied, or 0 when PFUNCTION holds the
// member's function for the application that follows. A name no longer
// holding such an object signals the changed name class.
int bc_member_load(pocket* obj, pocket* member, bool first);
