// Filing. Each tree is a chain along `right` in log order, its nodes in blocks
// of their own; `tails` remembers where each chain ends. The ordering reads the
// nodes through their blocks (index_order.cpp).
#include <algorithm>
#include <cstring>

#include "dos/heap.h"
#include "index/callsign_order.h"
#include "index/index_internal.h"
#include "index/index_order.h"
#include "index/index_state.h"
#include "index/repeat_table.h"
#include "messages/messages.h"
#include "store/pool.h"
#include "store/text_store.h"

IndexState index_state;

IndexNode BandMarker;
IndexLimits index_limits = DefaultIndexLimits;

// The nodes of each tree lie together, in log order, in pool blocks of their own: the
// ordering reads a tree's entries straight through memory rather than along its chain,
// which in a large log would miss the cache at every node.

IndexNode* const* tree_blocks(int band, int slot) { return index_state.blocks[band][slot].at; }

// A fresh block for a tree whose last one is full (or that has none yet): its nodes are
// the free ones now.
static void new_tree_block(NodeBlocks* b) {
    if (b->count == b->room) {
        std::uint32_t room = b->room == 0 ? 16 : b->room * 2;
        auto* bigger = static_cast<IndexNode**>(dos_heap_alloc(room * sizeof(IndexNode*)));
        if (bigger == nullptr) fail_memory();
        if (b->count != 0) std::memcpy(bigger, b->at, b->count * sizeof(IndexNode*));
        dos_heap_free(b->at);
        b->at = bigger;
        b->room = room;
    }
    auto* block = static_cast<IndexNode*>(pool_block());
    if (block == nullptr) fail_memory();
    b->at[b->count++] = block;
    b->next = block;
    b->end = block + NodesPerBlock;
}

const TreeStats* tree_stats(int band, int slot) { return &index_state.stats[band][slot]; }

std::uint64_t integer_key(std::uintptr_t key) {
    if (!index_option(opt::CALLORDER)) return std::uint32_t(key);
    if (key == 0) return 0;
    return std::uint64_t(key_noascii_class(key)) + 1;
}

// Keeps a tree's statistics as entries arrive, while each is at hand (a tree's first
// entry finds them as its first block left them: no key yet, none out of order).
static std::uint64_t note_key(TreeStats* st, std::uintptr_t key) {
    std::uint64_t k = integer_key(key);
    st->unsorted = st->unsorted || k < st->last;
    st->last = k;
    st->low = std::min(st->low, k);
    st->high = std::max(st->high, k);
    return k;
}

IndexOps index_ops = {insert_entry, order_index, walk_tree};

void clear_index() {
    std::memset(index_state.roots, 0, sizeof index_state.roots);
    std::memset(index_state.tails, 0, sizeof index_state.tails);
    std::memset(index_state.stats, 0, sizeof index_state.stats);
    for (auto& band : index_state.blocks)
        for (NodeBlocks& b : band) {
            dos_heap_free(b.at);
            b = NodeBlocks{};
        }
    clear_repeats();
    forget_order();
}

IndexNode** tree_root(int band, int slot) {
    if (index_option(opt::NOLAST)) return &index_state.roots[band][0];
    index_state.roots[band][0] = &BandMarker;
    return &index_state.roots[band][slot];
}

bool warnings_on() {
    return index_option(opt::CALLORDER) && (index_state.options & (opt::NOWARN | opt::MULTIQSO)) == 0;
}

bool integer_keys_kept() {
    return (!index_option(opt::CALLORDER) || index_option(opt::NOASCII)) && !warnings_on();
}

void insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value) {
    IndexNode** root = tree_root(band, slot);
    if (index_option(opt::NOLAST)) slot = 0;
    NodeBlocks* blocks = &index_state.blocks[band][slot];
    TreeStats* st = &index_state.stats[band][slot];
    if (blocks->next == blocks->end) {
        if (st->count == 0) *st = TreeStats{0, false, 0, ~std::uint64_t(0), 0};
        new_tree_block(blocks);
    }
    ++st->count;
    IndexNode* node = blocks->next++;
    *node = IndexNode{key, value, nullptr, nullptr};
    // A letter-grouped log fills hundreds of trees at once, each its own stream of fresh
    // memory, more than the processor follows by itself: the tree's next cache line is
    // asked for now, long before the tree's next entry comes to be written there.
    if (node + 2 < blocks->end) __builtin_prefetch(node + 2, 1);
    if (warnings_on() && key != 0) {  // two remark lines never warn
        std::uint32_t entry = st->count - 1;
        std::uint32_t k = count_repeats(tree_number(band, slot), entry, node);
        index_state.repeats_of_last = k;
        // A page marks each repeat where the walk meets it: its place among the station's
        // entries in the tree, which under MODES the count within its class does not give.
        if (index_option(opt::HTML))
            index_state.place_of_last =
                index_option(opt::MODES) ? count_station_contacts(tree_number(band, slot), node) + 1 : k + 1;
        if (k > 0) {
            KeyRoom room;
            std::size_t n = 0;
            const char* call = key_text(key, &room, &n);
            for (; k > 0; --k) warn_duplicate(call, n);
        }
    }
    if (!index_option(opt::CALLORDER) || index_option(opt::NOASCII)) {
        std::uint64_t k = note_key(st, key);
        // Kept in the link a chain in log order does not use, so that ordering a large
        // tree need not work the key out again from its text.
        if (integer_keys_kept()) set_link_key(node, k);
    }
    IndexNode*& tail = index_state.tails[band][slot];
    if (*root == nullptr)
        *root = node;
    else
        tail->right = node;
    tail = node;
}
