// The Session object's queued events, run while the session waits at its
// prompt.
#pragma once

// Runs in turn the running thread's queued messages of the Session object
// and its children, as ⎕DQ runs them; the messages of other objects (a
// form's) stay queued for ⎕DQ, in their order. How many ran.
int gui_run_session_events();
