// A large tree in a text order: read straight through its node blocks when the
// index is ordered, sorted as an array of prefixes, and linked in order with
// look-ahead links that its walk follows and clears.
#include "index/order_paths.h"

struct TextEntry {
    std::uint64_t order;  // the text order's prefix
    std::uintptr_t node;  // the node's address; bit 0: the prefix is the whole callsign
};
static TextRef key_of(const TextEntry& e) { return node_of(e)->key; }

// A large tree in a text order is linked up in its order where it lies, each node's
// `left` pointed at the node LookAhead places further on, so that the walk can ask for
// nodes (and texts) before it comes to them; the walk clears it again.
struct Linker {
    IndexNode** link;
    IndexNode* recent[LookAhead];  // the last nodes linked
    std::uint64_t linked;
};

static void link_next(Linker* l, IndexNode* n) {
    *l->link = n;
    l->link = &n->right;
    end_link_state(n);
    IndexNode*& behind = l->recent[l->linked++ % LookAhead];
    if (behind != nullptr) set_link_ahead(behind, n);
    behind = n;
}

// Walks a large tree linked by order_by_text, clearing the look-ahead links behind it.
void walk_looking_ahead(IndexNode* root, const Shower& s) {
    IndexNode* asked[LookAhead / 2] = {};  // nodes asked for, whose texts are asked for next
    std::uint32_t i = 0;
    for (IndexNode* n = root; n != nullptr; n = n->right, ++i) {
        IndexNode*& slot = asked[i % (LookAhead / 2)];
        if (slot != nullptr) ask_for_reads(s, slot);
        slot = link_ahead(n);
        if (slot != nullptr) __builtin_prefetch(slot);
        end_link_state(n);
        s.visit(n, s.context);
    }
}

// A large tree in a text order, read straight through its node blocks, sorted as an array,
// and linked in order with look-ahead links.
void order_by_text(int band, int slot, const TreeStats* st) {
    std::uint32_t count = st->count;
    auto* entries = static_cast<TextEntry*>(dos_heap_alloc(std::size_t(count) * 2 * sizeof(TextEntry)));
    if (entries == nullptr) fail_memory();
    bool from_right = index_option(opt::CALLRIGHT);
    IndexNode* const* blocks = tree_blocks(band, slot);
    for (std::uint32_t i = 0; i < count; ++i) {
        IndexNode* n = tree_entry(blocks, i);
        if (i + KeysAhead < count) ask_for_key(tree_entry(blocks, i + KeysAhead)->key);
        bool whole = false;
        std::uint64_t prefix = key_order_prefix(n->key, from_right, &whole);
        entries[i] = {prefix, reinterpret_cast<std::uintptr_t>(n) | std::uintptr_t(whole)};
    }
    auto before = [](const TextEntry& a, const TextEntry& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.node & b.node & 1) return false;  // the same callsign: no text to read
        return call_before(key_of(a), key_of(b));
    };
    if (!std::is_sorted(entries, entries + count, before)) {
        radix_by_prefix(entries, entries + count, count);
        order_equal_prefixes(entries, entries + count, entries + count, before, key_of);
    }
    Linker l{&index_state.roots[band][slot], {}, 0};
    for (std::uint32_t i = 0; i < count; ++i) link_next(&l, node_of(entries[i]));
    *l.link = nullptr;
    index_state.order.path[band][slot] = TreePath::LookAhead;
    dos_heap_free(entries);
}
