// Waiting on a descriptor that may block for ever (a named pipe with no
// writer, a slow device) while a Ctrl-C can still end the wait.
#pragma once

// Returns once fd has one of the poll events asked for (or a hang-up or an
// error, which the following read reports). A weak or strong interrupt ends
// the wait with INTERRUPT.
void fd_wait_interruptible(int fd, short events);

// Opens a named pipe (or any name) non-blocking; a pipe opened for writing
// with no reader yet is tried again until one comes, a Ctrl-C ending the wait
// with INTERRUPT. -1 with errno set as the open left it.
int fd_open_stream_interruptible(const char* path, int flags, int (*opener)(const char*, int, int));
// After fd_open_stream_interruptible: a descriptor on a disk file or block
// device blocks again; a pipe, socket or character device stays non-blocking
// and its reads and writes wait with fd_wait_interruptible. True for those.
bool fd_settle_blocking(int fd);
