// Reading the entrants' logs for the check: each log in its format by the
// formats' readers, every contact kept in the check's own compact record,
// and every line that gives none noted for its entrant's report.
#pragma once

#include "cross/cross_state.h"

/// Reads one log (a file; its format told from its start) into the check: its contacts,
/// its own call, its notes. A log that cannot be opened or read, or that holds no contact,
/// is named on standard error and the run's status becomes 1; the run goes on.
void cross_read_log(const char* file);
/// After the last log: a log with no year (fixed columns) takes the contest's; of two
/// logs of one call the later counts (a warning names both); each call learns its log.
void cross_settle_logs();
