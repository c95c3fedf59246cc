// The station index: a tree for each band and letter slot, ordered by callsign
// (CALLORDER) or by time key, in which equal keys stay in log order. Filing is
// where a repeated callsign is noticed and warned about.
//
// How it works. The index behaves exactly as plain unbalanced search trees
// filed in log order (equal keys to the right), but a log in key order makes
// such a tree a chain and filing quadratic. So entries are only appended to
// their tree while the log is read, with the warnings counted as they come,
// and each tree is sorted once, when the reports walk it. Every order is a
// total preorder, so the search tree's order is the stable sort of its
// entries, and every earlier equal entry lies on the filing walk: the k
// warnings of an entry are its k earlier equals.
//
// This is the index as the reader and the reports use it; index_internal.h
// holds what its own files share, index_order.h the ordering.
#pragma once

#include <cstdint>

#include "index/bands.h"

/// One filed log line. `key` is a callsign under CALLORDER (null for a remark line), held
/// in the key itself when it has at most 7 characters and otherwise pooled (key_text in
/// store/text_store.h reads it), or else the time key; `value` is a TextRef, or the band
/// index under MULTIQSO.
/// `left` is the index's own (index_internal.h); `right` links a tree's chain.
struct IndexNode {
    std::uintptr_t key;
    std::uintptr_t value;
    IndexNode* left;
    IndexNode* right;  // the next entry of the chain
};

/// Tree roots by band and letter slot.
using StationIndex = IndexNode* [BandCount][SlotCount];

/// What a walk calls for each entry.
using IndexVisit = void (*)(const IndexNode* node, void* context);
/// What a walk's visit reads of each entry beyond the entry shown, so that the walk can
/// ask memory for it ahead. The report that walks sets it in the run (index_state.walk_reads).
enum class WalkReads : std::uint8_t {
    Texts,      // the stored text: a callsign for its cell
    LongTexts,  // the stored text, a whole log line: two cache lines
    Keys,       // the key's callsign
};
/// What slot 0 of a band holds under letter grouping once the band has an entry.
/// It is never walked.
extern IndexNode BandMarker;

/// Empties the index: every root becomes null.
void clear_index();
/// Files one entry in the tree of `band` and `slot` (slot ignored under NOLAST), warning
/// once for each earlier entry of that tree whose callsign compares equal.
void insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value);
/// Prepares the index for the reports after the last insert_entry: puts the large trees
/// of a text order in order, and takes the memory in which the others are sorted as
/// walk_tree comes to them (the small trees a batch at a time). Their chains stay in log
/// order, or as the last walk dealt them into buckets.
void order_index();
/// Calls visit(entry, context) for every entry of the tree of `band` and `slot` in order,
/// after order_index; the reports walk the index this way (through index_ops).
/// The entry shown has the key and value of the filed one, and no links.
void walk_tree(int band, int slot, IndexVisit visit, void* context);
/// The index that the reader files into and the reports walk: insert_entry, order_index
/// and walk_tree. One seam, like the expanded-memory driver's: the test programs put the
/// reference search trees in its place.
struct IndexOps {
    void (*insert)(int band, int slot, std::uintptr_t key, std::uintptr_t value);
    void (*order)();
    void (*walk)(int band, int slot, IndexVisit visit, void* context);
};
extern IndexOps index_ops;

/// The thresholds that choose a path through the index, in one record so that tests and
/// the fuzz target can make them small and reach every path with a small log. The paths
/// give the same walks and warnings whatever the limits.
struct IndexLimits {
    std::uint32_t batch_entries;  // trees up to this size are sorted in batches, as many as fit
    std::uint32_t group_room;     // a large tree's buckets are sorted this many entries at a time;
                                  // a bucket holding more is crowded and sorted on its own
    std::uint32_t small_chain;    // a chain no longer than this is sorted by insertion
    std::uint32_t short_most;     // entries a short repeat slot counts before it turns long (at most 255)
    std::uint32_t tag_slots;      // a repeat table up to this size grows from its slots alone (at most 2^24)
    std::uint32_t batch_by_insertion;  // a tree of a batch up to this size is sorted by insertion
};
inline constexpr IndexLimits DefaultIndexLimits = {1u << 17, 1u << 16, 32, 255, 1u << 24, 32};
extern IndexLimits index_limits;

/// Whether filing warns about repeated callsigns in this run.
bool warnings_on();
/// The tree number of `band` and `slot`: band × 27 + slot.
inline int tree_number(int band, int slot) { return band * SlotCount + slot; }
