// Small trees, a batch at a time, as they are written. A letter-grouped log has
// hundreds of small trees, and following one tree's chain in a large log would
// miss the cache at every node. So the nodes of a batch of trees are read
// straight through their blocks into arrays of records, and the trees are
// sorted there, in the cache. A batch is made when its first tree is about to
// be walked, and the walk takes the entries from the records, in their order,
// asking for the texts ahead; the chains themselves stay in log order (and can
// be batched again).
#include "index/order_paths.h"

struct Record {
    std::uint64_t order;        // the integer key, or the text order's prefix
    std::uintptr_t key, value;  // the entry's, as the walk shows them
    std::uintptr_t node;        // the node's address; bit 0: the prefix is the whole callsign
};

// A tree's nodes are read in log order straight through their blocks; the key texts,
// which lie elsewhere, are asked for a few entries ahead.
static void gather(bool by_text) {
    OrderState& o = index_state.order;
    bool texts = index_option(opt::CALLORDER);  // keys that point to texts
    bool from_right = index_option(opt::CALLRIGHT);
    for (int j = 0; j < o.member_count; ++j) {
        IndexNode* const* blocks = tree_blocks(o.members[j].band, o.members[j].slot);
        Record* to = o.batch + o.members[j].first;
        std::uint32_t count = o.members[j].count;
        for (std::uint32_t i = 0; i < count; ++i) {
            IndexNode* n = tree_entry(blocks, i);
            if (texts && i + KeysAhead < count) ask_for_key(tree_entry(blocks, i + KeysAhead)->key);
            bool whole = false;
            std::uint64_t order =
                by_text ? key_order_prefix(n->key, from_right, &whole) : integer_key(n->key);
            *to++ = {order, n->key, n->value, reinterpret_cast<std::uintptr_t>(n) | std::uintptr_t(whole)};
        }
    }
}

// Sorts each tree of the batch by key where its records lie, stably, so that equal keys
// stay in log order: a tree of a large log fits the cache, where the sort's passes over the
// whole batch at once would each go through memory. A tree in log order already is left.
static void radix_batch() {
    OrderState& o = index_state.order;
    for (int j = 0; j < o.member_count; ++j) {
        if (!tree_stats(o.members[j].band, o.members[j].slot)->unsorted) continue;
        Record* first = o.batch + o.members[j].first;
        std::uint32_t n = o.members[j].count;
        if (n <= index_limits.batch_by_insertion) {  // fewer records than a radix pass is worth
            for (Record* r = first + 1; r != first + n; ++r)
                for (Record* q = r; q != first && q[-1].order > q->order; --q) std::swap(q[-1], q[0]);
            continue;
        }
        std::uint64_t low = first->order, high = first->order;
        for (const Record* r = first; r != first + n; ++r) {
            low = std::min(low, r->order);
            high = std::max(high, r->order);
        }
        Record *from = first, *other = o.spare;
        lsd_radix_sort(from, other, n, bit_length(high - low),
                       [low](const Record& r) { return r.order - low; });
        if (from != first) std::copy(from, from + n, first);
    }
}

// Makes the batch of the trees in log order from `band` and `slot` on, in the order they
// are written, as many as it holds.
static void order_batch(int band, int slot) {
    OrderState& o = index_state.order;
    bool by_text = by_text_order();
    o.member_count = 0;
    std::uint32_t used = 0;
    bool full = false;
    for (int b = band; b < BandCount && !full; ++b)
        for (int s = b == band ? slot : first_slot(); s <= last_slot() && !full; ++s) {
            if (o.path[b][s] != TreePath::Batch) continue;
            const TreeStats* st = tree_stats(b, s);
            full = used + st->count > o.batch_room;
            if (full) break;
            o.members[o.member_count++] = {b, s, used, st->count};
            used += st->count;
        }
    gather(by_text);
    auto by_call = [](const Record& a, const Record& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.node & b.node & 1) return false;  // the same callsign
        return call_before(a.key, b.key);
    };
    if (by_text) {
        for (int j = 0; j < o.member_count; ++j) {
            Record* first = o.batch + o.members[j].first;
            Record* last = first + o.members[j].count;
            if (std::is_sorted(first, last, by_call)) continue;
            radix_by_prefix(first, o.spare, o.members[j].count);
            order_equal_prefixes(first, last, o.spare, by_call, [](const Record& r) { return r.key; });
        }
    } else {
        radix_batch();  // each tree still in log order is left as it is
    }
}

// The walk of a tree from the batch at hand; false when the batch does not hold it.
static bool walk_from_batch(int band, int slot, const Shower& s) {
    const OrderState& o = index_state.order;
    for (int j = 0; j < o.member_count; ++j) {
        if (o.members[j].band != band || o.members[j].slot != slot) continue;
        const Record* first = o.batch + o.members[j].first;
        const Record* last = first + o.members[j].count;
        for (const Record* r = first; r != last; ++r) {
            if (last - r > std::ptrdiff_t(RecordsAhead))
                ask_for_reads(s, r[RecordsAhead].key, r[RecordsAhead].value);
            IndexNode shown{r->key, r->value, nullptr, nullptr};
            s.visit(&shown, s.context);
        }
        return true;
    }
    return false;
}

void walk_batched(int band, int slot, const Shower& s) {
    if (walk_from_batch(band, slot, s)) return;
    order_batch(band, slot);  // the batch that begins with this tree
    walk_from_batch(band, slot, s);
}

void take_batch_rooms() {
    OrderState& o = index_state.order;
    if (o.batch != nullptr && o.batch_room == index_limits.batch_entries) return;
    dos_heap_free(o.batch);  // taken now, so that writing the reports needs no more memory
    dos_heap_free(o.spare);
    o.batch_room = index_limits.batch_entries;
    o.batch = static_cast<Record*>(dos_heap_alloc(o.batch_room * sizeof(Record)));
    o.spare = static_cast<Record*>(dos_heap_alloc(o.batch_room * sizeof(Record)));
    if (o.batch == nullptr || o.spare == nullptr) fail_memory();
}

void forget_batch() { index_state.order.member_count = 0; }
