// What the files of the station index share: each tree's statistics and node
// blocks, the integer keys, and the states of a node's `left` link.
//
// The `left` link. No tree of the index is a search tree with left children:
// every tree is a chain along `right`, in log order until it is ordered. So
// `left` is free for the index's own use, and holds, in turn:
//
//   state             in                                          set by         ended by
//   null              every node as filed                         insert_entry
//   repeat count      the first entry of a class, when warning    count_repeats  a large tree's ordering
//   integer key       every node, integer orders, no warnings     insert_entry   finish, walk_large
//   key being sorted  the nodes of a large integer-keyed tree     walk_large     finish, or kept
//   look-ahead link   a large text-ordered tree linked in order   link_next      walk_tree
//
// The link is read and written only through the functions below, one pair a
// state, and every state ends in end_link_state, which puts it back to null,
// but for the keys of trees sorted where nothing follows their links: a small
// tree keeps its counts and keys until the index is cleared, a large
// integer-keyed tree the keys it was sorted by. They are read from nowhere but
// the repeat table, the batch and the next walk, which deals the keys again.
// Only walk_tree reads a look-ahead link, on the trees it knows were linked
// with them.
#pragma once

#include <cstdint>

#include "index/index_state.h"
#include "index/station_index.h"
#include "store/pool.h"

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
/// Whether, until the index is ordered, each node's `left` link holds its integer_key:
/// in the integer orders, when no repeat counts need the link.
bool integer_keys_kept();

/* ==== the states of `left` ==== */

inline std::uint32_t link_count(const IndexNode* n) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(n->left));
}
inline void set_link_count(IndexNode* n, std::uint32_t count) {
    n->left = reinterpret_cast<IndexNode*>(std::uintptr_t(count));
}
inline std::uint64_t link_key(const IndexNode* n) { return reinterpret_cast<std::uintptr_t>(n->left); }
inline void set_link_key(IndexNode* n, std::uint64_t key) {
    static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "an integer key fits the link");
    n->left = reinterpret_cast<IndexNode*>(std::uintptr_t(key));
}
inline IndexNode* link_ahead(const IndexNode* n) { return n->left; }
inline void set_link_ahead(IndexNode* n, IndexNode* ahead) { n->left = ahead; }
inline bool link_in_state(const IndexNode* n) { return n->left != nullptr; }
/// Ends whatever state the link is in: null again.
inline void end_link_state(IndexNode* n) { n->left = nullptr; }
