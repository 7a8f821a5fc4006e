// Walks over the objects of the innermost ⎕DQ: the next one that can take
// input (stepping between dequeued forms) and whether an object lies within
// a Session.
#pragma once

// 1 when the object or one of its ancestors is a Session object, else 0
// (0 also for object 0).
int object_in_session(int n);
// In the innermost ⎕DQ's list, the first object after n's own entry (before
// it when backward), going round once, that is no Session and is in scope,
// visible and active; failing that the next or previous form of n's
// container; 0 when there is none.
int next_dq_object(int n, bool backward);
// The next (previous) form among n's siblings that is shown and enabled; 0 when none.
int container_next_form(int n, bool backward);
