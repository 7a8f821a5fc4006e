// The system functions of shared variables that answer without a partner.
#pragma once

// ⎕SVQ Y: the shares no longer tied to a name, for the protocol "DDE:".
void sv_query();
// Puts the functions in the interpreter's handler tables.
void sv_quad_install();
