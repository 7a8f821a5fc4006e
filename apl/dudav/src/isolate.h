// The isolate bridge: names of a namespace that defines iSyntax whose values
// and calls come from the workspace's iEvaluate.
#pragma once
#include "pocket.h"
#include "names.h"

// The namespace (the current one by default) stands for an isolate, and no
// query is under way.
bool isolate_space(pocket* space = current_space());
// iSyntax (which 1) or iEvaluate (0) of the current namespace, counted;
// DOMAIN ERROR when it is not a function there.
word isolate_support_function(int which);
// Asks iSyntax what the name is and gives it its meaning: a step result of
// the walk, with the value in Rslt.
int isolate_syntax_query(pocket* symbol);
// The call of an isolate's function object (external call kind 5): iEvaluate
// of its namespace answers, the result in Rslt.
void isolate_task_call();
// Assignment of Rarg to a name of the isolate: iEvaluate is given
// (name 2 0 value); a function or other non-value is SYNTAX ERROR.
void isolate_invoke(pocket* symbol, bool function);
// Set once a name iSyntax is made (or a workspace is loaded): until then no
// namespace can stand for an isolate, and nothing is looked up.
extern bool isolate_names_made;
// Called for every new name of 7 characters.
void note_isolate_name(const void* text, unsigned type);
