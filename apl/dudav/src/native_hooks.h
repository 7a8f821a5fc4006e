// Native library calls as the core reaches them: ⎕NA and the call of a
// native external function, served by the interop module, which installs
// them at start-up (a program that leaves them out answers NONCE ERROR).
#pragma once

struct native_call_services {
    void (*define)();  // ⎕NA with Larg (optional) and Rarg; result in Rslt
    void (*apply)();   // the native function in PFUNCTION on Rarg; result in Rslt
};
extern native_call_services native_services;

void quad_na();
void native_function_call();
