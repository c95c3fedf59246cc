// Putting the index in order. Every tree arrives as a chain in log order; it
// is walked in the order its search tree would have: the stable sort of its
// entries, as long as the order is a total preorder on its keys.
//
// Trees of up to a batch (nearly all of a letter-grouped log) are read
// straight through their node blocks into arrays of records, a batch of trees
// at a time as the reports come to them, sorted there (a radix sort on the
// integer keys; a byte radix sort on 8-byte prefixes for the text orders, the
// full comparison breaking ties), and walked from the records. Larger trees
// with time keys or in the NOASCII order are sorted as they are walked too,
// dealt into buckets by their top bits and sorted a group of buckets at a time
// in a small room; larger trees in a text order are relinked in order where
// they lie, through an array of prefixes. Every order is a total preorder
// (NOASCII orders by the packed ranks, which compare as the ranks do), so the
// stable sort is always the search tree's order. Each path has a file of its
// own (order_paths.h); here are the entry points, which choose the path.
#include "index/index_order.h"

#include "index/order_paths.h"
#include "index/repeat_table.h"

// Shows a chain in order (a large tree filed in order, a bucket too large for the room), a
// scout a few links ahead asking for the nodes and what the visit reads of them. Takes no
// stack, so a chain of any length is walked; the chain is as it was.
void show_chain(const Shower& s, const IndexNode* n) {
    const IndexNode* scout = n;
    for (std::uint32_t i = 0; i < LookAhead / 2 && scout != nullptr; ++i) scout = scout->right;
    for (; n != nullptr; n = n->right) {
        if (scout != nullptr) {
            ask_for_reads(s, scout);
            scout = scout->right;
            if (scout != nullptr) __builtin_prefetch(scout);
        }
        IndexNode shown{n->key, n->value, nullptr, nullptr};
        s.visit(&shown, s.context);
    }
}

void walk_tree(int band, int slot, IndexVisit visit, void* context) {
    OrderState& o = index_state.order;
    Shower s = shower(visit, context);
    switch (o.path[band][slot]) {
        case TreePath::Batch:
            walk_batched(band, slot, s);
            return;
        case TreePath::SortedAsWalked:
            walk_large(band, slot, s);
            return;
        case TreePath::LookAhead:
            o.path[band][slot] = TreePath::Chain;  // the walk leaves a plain tree behind
            walk_looking_ahead(index_state.roots[band][slot], s);
            return;
        case TreePath::Chain:
            show_chain(s, index_state.roots[band][slot]);
            return;
    }
}

void forget_order() {
    OrderState& o = index_state.order;
    std::fill(&o.path[0][0], &o.path[0][0] + BandCount * SlotCount, TreePath::Chain);
    forget_batch();
}

void order_index() {
    OrderState& o = index_state.order;
    forget_order();
    bool by_text = by_text_order();
    bool small = false;
    for (int band = 0; band < BandCount; ++band)
        for (int slot = first_slot(); slot <= last_slot(); ++slot) {
            IndexNode** root = &index_state.roots[band][slot];
            if (*root == nullptr) continue;
            const TreeStats* st = tree_stats(band, slot);
            if (st->count <= index_limits.batch_entries) {
                o.path[band][slot] = TreePath::Batch;
                small = true;
            } else if (by_text) {
                order_by_text(band, slot, st);
            } else if (st->unsorted) {
                take_large_rooms(st->count);
                o.path[band][slot] = TreePath::SortedAsWalked;
            } else if (warnings_on() || integer_keys_kept()) {  // a log already in this tree's order
                finish({*root, nullptr});                       // repeat counts or keys sit in `left`
            }
        }
    clear_repeats();  // counting is over: its tables make room for the batch
    if (small) take_batch_rooms();
}
