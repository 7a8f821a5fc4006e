// Window messages let through in the middle of long work (a display between
// its lines), and the one kind of message they leave for a safe point.
#pragma once

void pending_input_install();
// Messages numbered msg wait in the queue for a wait of the interpreter
// (⎕DL, ⎕DQ, the idle wait) rather than run in the middle of work.
void pending_input_keep(unsigned msg);
