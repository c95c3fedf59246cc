// Putting the station index in order for the reports, and walking it.
#pragma once

#include "log/station_index.h"

/// order_index, then every small tree too: afterwards every tree is a chain in order, for
/// walk_chain as well.
void order_all_trees();
/// Forgets which trees are left to order; clear_index calls it.
void forget_order();
/// Forgets the sorting buffers, which dos_heap_release_all has given back.
void index_order_reset();
