// Installs the remote development protocol: its event hook, I-beams and the
// error path's test for an attached client.
#pragma once

void nivo_install();
