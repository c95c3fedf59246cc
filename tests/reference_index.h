// The reference index: plain unbalanced search trees, filed in log order with
// equal keys to the right, warning at each equal node met on the way down. It
// is the behaviour the station index reproduces with its sorting, kept here,
// with the test programs only, and built from nothing of the fast index but
// its records and the callsign comparison.
#pragma once

#include <cstdint>

#include "index/station_index.h"

/// Files one entry as the search tree does: down from the root of the tree of `band` and
/// `slot` (slot 0 under NOLAST), warning at each equal node met.
void reference_insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value);
/// Calls visit(node, context) for every entry of the tree at `root` in order, equal keys
/// in log order, with no stack per level; the tree is as it was afterwards.
void reference_walk(IndexNode* root, IndexVisit visit, void* context);
/// The reference in place of the fast index, for all that the reader and the reports do.
void install_reference_index();
