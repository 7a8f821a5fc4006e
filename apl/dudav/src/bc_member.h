// Compiled calls of an outside object's member (obj.Member args): the object
// module answers them straight from the call site when it knows the member.
#pragma once
#include "pocket.h"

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
};
extern bc_member_hooks bc_member_table;

// At compile time: whether the name holds such an object's namespace now.
bool bc_member_site(pocket* node);
// At run time, obj and member nodes of the running function's name list:
// the call's answer as above, Rarg emptied, or 0 when PFUNCTION holds the
// member's function for the application that follows. A name no longer
// holding such an object signals the changed name class.
int bc_member_load(pocket* obj, pocket* member, bool first);
