// Waiting on a descriptor that may block for ever (a named pipe with no
// writer, a slow device) while a Ctrl-C can still end the wait.
#pragma once

// Returns once fd has one of the poll events asked for (or a hang-up or an
// error, which the following read reports). A weak or strong interrupt ends
// the wait with INTERRUPT.
void fd_wait_interruptible(int fd, short events);
