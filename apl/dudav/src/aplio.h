// Raw ports: ⎕ARBOUT and ⎕ARBIN.
#pragma once

// X ⎕ARBOUT Y and X ⎕ARBIN Y; the monadic forms are SYNTAX ERROR.
void quad_arbout();
void quad_arbout_dyadic();
void quad_arbin();
void quad_arbin_dyadic();
// The descriptor of a port: a negative port is a native-file tie; any other
// must be open, above 2, and neither a tied file nor one of the
// interpreter's own. DOMAIN ERROR otherwise.
int port_check(int port);
// Filled by the file subsystems: the descriptor of a native tie (-1 none);
// the tie's file pointer moved by a port read or write; whether a
// descriptor belongs to a tied file.
extern int (*native_tie_descriptor_hook)(int tie);
extern void (*native_tie_moved_hook)(int tie);
extern bool (*descriptor_is_tied_file_hook)(int fd);
