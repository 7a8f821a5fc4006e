// Installs ⎕NA, the call of native functions and I-beam 950 into the core.
#pragma once

void native_calls_install();
