// The signals that stop the bridge (SIGTERM, SIGINT): caught, so that it
// says it is offline and closes its store before it ends.
#pragma once

// Catches them from now on.
void stop_on_signals();

// The signal that asked it to stop, or 0.
int stop_signal();
