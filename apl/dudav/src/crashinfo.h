// Crash information: the report lines a system error writes (into the core
// file's information section, or to standard error), the native call stack,
// the address space, and the catching of faults on a stack of their own.
#pragma once
#include <cstdint>

// Every item begins with "!". Texts are UTF-16, written as UTF-8.
void report_append(int fd, const char16_t* text);
void report_label_pointer_long(int fd, const char16_t* label, const void* value);
void report_label_pointer(int fd, const char16_t* label, const void* value);
void report_label_number(int fd, const char16_t* label, int64_t value);
void report_text(int fd, const char16_t* text);
void report_new_line(int fd);
void report_mark(int fd);
// One line per mapping of the process, from /proc/self/maps.
void report_address_space(int fd);
// One line per frame of the native call stack.
void report_native_stack(int fd);
// Faults (SIGSEGV, SIGBUS, SIGFPE from the processor) are caught on an
// alternate stack and become system error 999 with the stack reported first.
// Nothing is installed where another handler (a checker's) is in place.
void crash_handlers_install();
