// What the session asks of the COM layer, filled into the session's hooks.
#pragma once

// Fills them; ole_install calls it on the program's road, and it runs
// before main as well, for sessions made without the program's start-up.
void com_session_services_install();
