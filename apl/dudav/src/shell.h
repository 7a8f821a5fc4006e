// Shell commands: ⎕SH and ⎕CMD without a left argument (the same handler).
#pragma once

// R simple: the command's output lines when the result is used, else the
// output written to the session. R nested (command line, window mode): the
// program is started and its process id is the result.
void quad_cmd_monadic();
