// The station index: a tree for each band and letter slot, ordered by callsign
// (CALLORDER) or by time key, in which equal keys stay in log order. Filing is
// where a repeated callsign is noticed and warned about.
//
// How it works. The index behaves exactly as plain unbalanced search trees
// filed in log order (equal keys to the right), but a log in key order makes
// such a tree a chain and filing quadratic. So entries are only appended to
// their tree while the log is read, with the warnings counted as they come,
// and each tree is sorted once, when the reports walk it. Under an
// order that is a total preorder the search tree's order is the stable sort
// of its entries, and every earlier equal entry lies on the filing walk, so
// the k warnings of an entry are its k earlier equals.
#pragma once

#include <cstdint>

#include "run/run_state.h"
#include "store/pool.h"

/// The thresholds that choose a path through the index, in one record so that tests and
/// the fuzz target can make them small and reach every path with a small log. The paths
/// give the same walks and warnings whatever the limits.
struct IndexLimits {
    std::uint32_t batch_entries;  // trees up to this size are sorted in batches, as many as fit
    std::uint32_t group_room;     // a large tree's buckets are sorted this many entries at a time;
                                  // a bucket holding more is crowded and sorted on its own
    std::uint32_t small_chain;    // a chain no longer than this is sorted by insertion
    std::uint32_t short_most;     // entries a short repeat slot counts before it turns long (at most 255)
};
inline constexpr IndexLimits DefaultIndexLimits = {1u << 17, 1u << 16, 32, 255};
extern IndexLimits index_limits;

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
/// Prepares the index for the reports after the last insert_entry: puts the large trees
/// in order, and takes the memory in which the small ones are sorted, a batch at a time,
/// as walk_tree comes to them. The small trees' chains stay in log order.
void order_index();
/// order_index, then every small tree too: afterwards every tree is a chain in order, for
/// walk_chain as well.
void order_all_trees();
/// Calls visit(entry, context) for every entry of the tree of `band` and `slot` in order,
/// after order_index; the reports walk the index this way (through index_ops).
/// The entry shown has the key and value of the filed one, and no links.
void walk_tree(int band, int slot, void (*visit)(const IndexNode* node, void* context), void* context);
/// Forgets which trees are left to order; clear_index calls it.
void forget_order();
/// Forgets the sorting buffers, which dos_heap_release_all has given back.
void index_order_reset();

/// What a walk calls for each entry.
using IndexVisit = void (*)(const IndexNode* node, void* context);
/// The index that the reader files into and the reports walk: insert_entry, order_index
/// and walk_tree. One seam, like the expanded-memory driver's: the test programs put the
/// reference search trees in its place.
struct IndexOps {
    void (*insert)(int band, int slot, std::uintptr_t key, std::uintptr_t value);
    void (*order)();
    void (*walk)(int band, int slot, IndexVisit visit, void* context);
};
extern IndexOps index_ops;

/// What filing learnt of a tree's keys in the orders that reduce to integers: enough to
/// see that a tree is already in order, and the range its keys span.
struct TreeStats {
    std::uint32_t count;            // in every order
    bool unsorted;                  // some key was smaller than the one before it
    std::uint64_t last, low, high;  // integer keys: last filed, smallest, largest
};
/// The statistics of the tree of `band` and `slot` (slot 0 under NOLAST).
const TreeStats* tree_stats(int band, int slot);
/// The pool blocks that hold the nodes of the tree of `band` and `slot` (slot 0 under
/// NOLAST), NodesPerBlock to a block, in log order: entry i of the tree is node
/// i % NodesPerBlock of block i / NodesPerBlock.
constexpr std::uint32_t NodesPerBlock = PoolBlock / sizeof(IndexNode);
IndexNode* const* tree_blocks(int band, int slot);
/// Entry `i` (counted from 0, in log order) of the tree whose blocks are `blocks`.
inline IndexNode* tree_entry(IndexNode* const* blocks, std::uint32_t i) {
    return blocks[i / NodesPerBlock] + i % NodesPerBlock;
}
/// The integer that orders an entry under time keys or NOASCII: the time key; or 0 for a
/// remark line and 1 + the packed prefix and suffix ranks for a callsign.
std::uint64_t integer_key(std::uintptr_t key);

/// The root of the tree for `band` and `slot`, marking the band under letter grouping.
IndexNode** tree_root(int band, int slot);
/// Whether filing warns about repeated callsigns in this run.
bool warnings_on();
/// Whether, until the index is ordered, each node's `left` link holds its integer_key:
/// in the integer orders, when no repeat counts need the link.
bool integer_keys_kept();

/// Calls visit(node, context) for every entry of a chain along `right`, as every tree of
/// the index is once in order (after order_all_trees): ascending keys, equal keys in log
/// order. Takes no stack, so a chain of any length is walked; the chain is as it was.
void walk_chain(IndexNode* root, IndexVisit visit, void* context);
