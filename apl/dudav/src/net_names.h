// The hook through which an undefined name may turn out to be a .NET type
// or namespace that ⎕USING reaches (filled by the bridge's module).
#pragma once
#include "pocket.h"

// The namespace the name now stands for (counted), or nullptr.
extern pocket* (*net_name_hook)(pocket* node);

// ⎕NEW of a namespace that stands for a .NET type: true when the bridge's
// module made the instance (the result in Rslt), false when ⎕NEW goes on.
extern bool (*net_new_hook)();
// The display form of a reference to a .NET object's namespace (counted
// text), or nullptr when the namespace is shown as any other.
extern pocket* (*net_ref_display_hook)(pocket* ns);
// The call of a .NET member used as a function (external call kind 4):
// arguments and result in the registers.
extern void (*net_member_call_hook)();
// Dyadic ⎕DR with a namespace for either argument: a cast to a .NET type
// (Larg a type's namespace or a type code, Rarg the value), into Rslt.
extern void (*net_cast_hook)();
// The names the bridge lists for the current namespace when it stands for
// a .NET type: a counted nested vector of texts, of the kinds the mask asks
// (4 properties and fields, 8 events, 256 methods, 512 nested types); nullptr
// when the namespace is no .NET type.
extern pocket* (*net_type_names_hook)(uint64_t mask);
// ⎕SIGNAL 90 with a left argument (in Larg): a text becomes a .NET
// exception the bridge makes, a reference to a .NET object is one; either is
// made ⎕EXCEPTION. True when it took the left argument so (*shown then says
// whether Larg, a text, is still the message); false when it leaves it alone.
extern bool (*net_signal_hook)(bool* shown);
