// Console mode: which standard descriptor is the terminal, the terminal mode
// saved at start-up and put back at exit, and the working modes that the
// console reader switches between.
#pragma once
#include <termios.h>

extern int console_fd;                 // 0, 2 or 1: the first that is a terminal; -1 none
extern int console_output_fd;          // descriptor the console writer uses
extern int no_console;                 // 1 when there is no console or its mode is unreadable
extern int console_mode_saved;         // the attempt to save the mode was made
extern const char* console_device_name;
extern struct termios saved_console_mode;
extern struct termios console_output_mode, console_raw_mode, console_line_mode;
// Descriptors that the redirection code marks as a console.
extern unsigned console_marked_fds;    // bit d for descriptor d

void console_setup();
int is_console_device(int fd);
void restore_console_modes();
// Mode setters: each acts only with console input and output and, for
// descriptor 0, only when the console is descriptor 0.
void console_set_line_mode();
void console_set_raw_mode();
void console_set_saved_mode();
void console_set_mode(int fd, const struct termios* mode);
// Gives standard input its saved mode back when the console is descriptor 0.
void console_mode_restore();
// Whether console input and output are in use (host flag 0x2); the start-up
// code sets it.
extern int console_io_enabled;
