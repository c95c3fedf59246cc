// The station index: a tree for each band and letter slot, ordered by callsign
// (CALLORDER) or by time key, in which equal keys stay in log order. Filing is
// where a repeated callsign is noticed and warned about.
//
// How it works. The index behaves exactly as plain unbalanced search trees
// filed in log order (equal keys to the right), but a log in key order makes
// such a tree a chain and filing quadratic. So entries are only appended to
// their tree while the log is read, with the warnings counted as they come,
// and each tree is put in order once, before the reports walk it. Under an
// order that is a total preorder the search tree's order is the stable sort
// of its entries, and every earlier equal entry lies on the filing walk, so
// the k warnings of an entry are its k earlier equals.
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
/// Files one entry in the tree of `band` and `slot` (slot ignored under NOLAST), warning
/// once for each earlier entry of that tree whose callsign compares equal.
void insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value);
/// Puts every tree in order after the last insert_entry; the reports walk it afterwards.
void order_index();

/// Files one entry as a plain unbalanced search tree, walking down from the root and
/// warning at each equal node met: the behaviour the index reproduces, kept as the
/// reference. Nothing needs order_index afterwards.
void reference_insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value);
/// Files `node` (links null) into the search tree at `root`, warning when `warn` is set.
void file_in_tree(IndexNode** root, IndexNode* node, bool warn);

/// Set by the test drivers only: insert_entry then files as the reference does, and
/// order_index leaves the trees as they are.
extern bool reference_index;

/// The root of the tree for `band` and `slot`, marking the band under letter grouping.
IndexNode** tree_root(int band, int slot);
/// Whether filing warns about repeated callsigns in this run.
bool warnings_on();

/// Calls visit(node, context) for every entry of the tree in order: ascending keys,
/// equal keys in log order. Takes no stack per level, so a chain of any length is
/// walked; the tree is as it was afterwards.
void walk_in_order(IndexNode* root, void (*visit)(const IndexNode* node, void* context), void* context);
