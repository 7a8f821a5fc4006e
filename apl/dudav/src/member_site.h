// Call sites of obj.Member in the walk, obj a name holding an outside
// object: what each site found last, so that a call there again makes the
// member's function from the module's token without asking it by name.
#pragma once
#include "pocket.h"

// The member node the site at offset `at` of code pocket `code` found for
// the line's name node `name` in ns, its token in *token, when the site
// found it last and no tree or heap block has changed since; else nullptr.
pocket* member_site_member(word code, uint64_t at, pocket* ns, pocket* name, uint64_t* token);
// The site's member: kept when the module knows it as a function. epoch and
// stamp are the heap's code epoch and the tree stamp read when the member
// was found.
void member_site_note(word code, uint64_t at, pocket* ns, pocket* name, pocket* member, uint64_t epoch,
                      uint64_t stamp);
// The site's token no longer stands.
void member_site_forget(word code, uint64_t at);
