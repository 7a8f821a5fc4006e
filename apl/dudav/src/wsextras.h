// Installs the workspace services that live beside the heap: mapped arrays,
// crash dumps, external workspaces, externalised values and bound programs.
#pragma once

void workspace_extras_install();
