// The station index: a search tree for each band and letter slot, ordered by
// callsign (CALLORDER) or by time key, in which equal keys stay in log order.
// Filing is where a repeated callsign is noticed and warned about.
#pragma once

#include <cstdint>

#include "run/run_state.h"

/// What slot 0 of a band holds under letter grouping once the band has an entry.
/// It is never walked.
extern IndexNode BandMarker;

/// Empties the index: every root becomes null.
void clear_index();
/// A fresh node with null links; ends the run when the pool cannot supply it.
IndexNode* new_index_node(std::uintptr_t key, std::uintptr_t value);
/// Files one entry in the tree of `band` and `slot` (slot ignored under NOLAST),
/// warning once for each equal callsign met on the way down.
void insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value);

/// Calls visit(node, context) for every entry of the tree in order: ascending keys,
/// equal keys in log order. Takes no stack per level, so a chain of any length is
/// walked; the tree is as it was afterwards.
void walk_in_order(IndexNode* root, void (*visit)(const IndexNode* node, void* context), void* context);
