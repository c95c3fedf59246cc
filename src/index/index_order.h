// Putting the station index in order for the reports, and walking it.
#pragma once

#include "index/station_index.h"

/// Forgets which trees are left to order; clear_index calls it.
void forget_order();
