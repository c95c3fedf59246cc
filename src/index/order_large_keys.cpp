// A large tree with integer keys (time keys, NOASCII), out of log order: sorted as
// it is walked, and a chain's radix sort for the buckets too large for the room.
#include "index/order_paths.h"

/* ==== integer keys: a stable radix sort of a chain ==== */

// Each node's key sits in its `left` link (link_key) while the tree is ordered.

// A most-significant-digit radix sort of a chain whose keys lie in [low, low + span]:
// the nodes go to buckets by their top digit, and each bucket is sorted in turn by the
// digits below. It needs no memory per entry, and it sorts what does not fit the room of
// a large tree's groups (a bucket of thousands of equal keys), whose keys are already in
// their `left` links. Each level takes at least 7 bits off the span, so the recursion is
// at most 10 levels deep, whatever the log.
static constexpr int MaxLevels = OrderLevels;
static constexpr int MaxDigitBits = 16;

struct Level {
    IndexNode* first[1 << MaxDigitBits];
    IndexNode* last[1 << MaxDigitBits];
    std::uint32_t count[1 << MaxDigitBits];
};

// Each sorted piece clears the keys out of its nodes' `left` links while they are at hand,
// so that the finished chain is a plain tree again.
Chain finish(Chain c) {
    for (IndexNode* n = c.head; n != nullptr; n = n->right) end_link_state(n);
    return c;
}

// Sorts a short chain by insertion. `reversed`: the chain holds its entries in reverse
// log order, so an entry goes in front of its equals rather than behind them.
static Chain insertion_sort(IndexNode* head, bool reversed) {
    Chain out{nullptr, nullptr};
    while (head != nullptr) {
        IndexNode* n = head;
        head = head->right;
        n->right = nullptr;
        std::uint64_t k = link_key(n);
        auto goes_after = [&](const IndexNode* m) { return reversed ? link_key(m) < k : link_key(m) <= k; };
        if (out.head == nullptr || goes_after(out.tail)) {
            if (out.head == nullptr)
                out.head = n;
            else
                out.tail->right = n;
            out.tail = n;
            continue;
        }
        IndexNode** link = &out.head;
        while (goes_after(*link)) link = &(*link)->right;
        n->right = *link;
        *link = n;
    }
    return finish(out);
}

// Buckets are filled at their front, so a node is written only when it is read, in the
// order of the chain; each level therefore turns its buckets around, and the level below
// knows it by `reversed`.
static Chain radix_sort(IndexNode* head, std::uint32_t count, std::uint64_t low, std::uint64_t span,
                        int depth, bool reversed) {
    if (span == 0) {  // one key: log order is the order
        Chain out{nullptr, nullptr};
        while (head != nullptr) {
            IndexNode* n = head;
            head = head->right;
            end_link_state(n);
            if (reversed) {
                n->right = out.head;
                out.head = n;
                if (out.tail == nullptr) out.tail = n;
            } else {
                n->right = nullptr;
                if (out.head == nullptr)
                    out.head = n;
                else
                    out.tail->right = n;
                out.tail = n;
            }
        }
        return out;
    }
    if (count <= index_limits.small_chain || depth == MaxLevels) return insertion_sort(head, reversed);
    int digit = std::min(MaxDigitBits, std::max(7, bit_length(count)));
    int shift = std::max(0, bit_length(span) - digit);
    std::uint32_t buckets = std::uint32_t(span >> shift) + 1;
    Level*& lv = index_state.order.levels[depth];  // taken the first time a level is needed
    if (lv == nullptr) {
        lv = static_cast<Level*>(dos_heap_alloc(sizeof(Level)));
        if (lv == nullptr) fail_memory();
    }
    std::fill(lv->first, lv->first + buckets, nullptr);
    std::fill(lv->count, lv->count + buckets, 0u);
    for (IndexNode* n = head; n != nullptr;) {
        IndexNode* next = n->right;
        std::uint32_t d = std::uint32_t((link_key(n) - low) >> shift);
        if (lv->first[d] == nullptr) lv->last[d] = n;
        n->right = lv->first[d];
        lv->first[d] = n;
        ++lv->count[d];
        n = next;
    }
    Chain out{nullptr, nullptr};
    std::uint64_t width = (std::uint64_t(1) << shift) - 1;
    for (std::uint32_t d = 0; d < buckets; ++d) {
        if (lv->first[d] == nullptr) continue;
        std::uint64_t sub_low = low + (std::uint64_t(d) << shift);
        Chain part = radix_sort(lv->first[d], lv->count[d], sub_low, std::min(width, low + span - sub_low),
                                depth + 1, !reversed);
        if (out.head == nullptr)
            out.head = part.head;
        else
            out.tail->right = part.head;
        out.tail = part.tail;
    }
    return out;
}

/* ==== a large tree with integer keys ==== */

// A large tree (a whole log under NOLAST) is sorted as it is walked. Its nodes are first
// dealt by their keys' top bits into buckets, reading them straight through their blocks.
// The buckets are then taken in order, a group at a time: the group's chains are read in
// step into a small room, so that their cache misses overlap, each bucket is sorted there
// by the bits below, and the group's entries are shown from the room, each node and what
// the visit reads of it asked for a few entries ahead.
// The buckets grow with the tree, about one for every 16 entries, and never fewer than
// 2^16: the same share of a larger log then lands in the same number of entries a bucket,
// so that no bucket turns crowded by volume alone (a call area of a merged log holds
// millions). Their heads take 20 bytes a bucket, 1.3 bytes an entry at most.
static constexpr int LeastTopBits = 16;
static constexpr int MostTopBits = 22;
static int top_bits_for(std::uint32_t count) {
    return std::clamp(bit_length(count) - 4, LeastTopBits, MostTopBits);
}

// A group's entries in the room: what the visit is shown of each (its key and its
// text, read off the node as its chain is read, so that showing the group never goes
// back to the node), and for each a record of its order within the group and its place
// in the room, which is all the sort moves: eight bytes, eight to a cache line.
struct Sorting {
    TextRef key, value;
};
struct Placed {
    std::uint32_t order;  // in the group: its bucket's place, and the key's bits below the buckets'
    std::uint32_t at;     // in the room
};
struct Reading {  // a bucket's chain read into its part of the room
    IndexNode* at;
    std::uint32_t to;
    std::uint32_t rank;  // the bucket's place in the group, as the high bits of the order
};
// Once a group is read, its reading room is free: the radix sort of the group takes it as
// its second room.
static_assert(sizeof(Reading) >= sizeof(Placed) && alignof(Reading) >= alignof(Placed));

// The buckets too large for the room (a few callsigns worked many thousand times) are
// linked again in log order in one more pass straight through the node blocks, rather
// than followed down their chains, which visit every node block once for each bucket.
// A bucket that holds one key only is then in order already: its tail is kept to say so.
static void relink_crowded(IndexNode* const* blocks, const TreeStats* st, int shift) {
    OrderState& o = index_state.order;
    bool* one_key = o.top_one_key;  // of the crowded buckets: no second key met yet
    auto bucket = [&](const IndexNode* n) { return std::uint32_t((link_key(n) - st->low) >> shift); };
    std::uint32_t buckets = std::uint32_t((st->high - st->low) >> shift) + 1;
    for (std::uint32_t d = 0; d < buckets; ++d)
        if (o.top_count[d] > o.group_room_size) o.top_first[d] = o.top_last[d] = nullptr;
    for (std::uint32_t i = 0; i < st->count; ++i) {
        IndexNode* n = tree_entry(blocks, i);
        std::uint32_t d = bucket(n);
        if (o.top_count[d] <= o.group_room_size) continue;
        n->right = nullptr;
        if (o.top_first[d] == nullptr) {
            o.top_first[d] = n;
            one_key[d] = true;
        } else {
            one_key[d] = one_key[d] && link_key(n) == link_key(o.top_first[d]);
            o.top_last[d]->right = n;
        }
        o.top_last[d] = n;
    }
    for (std::uint32_t d = 0; d < buckets; ++d)
        if (o.top_count[d] > o.group_room_size && !one_key[d]) o.top_last[d] = nullptr;
}

// Sorts the n records of a group by order, stably, on the bits below `bits`, the records
// and `spare` taking turns. Returns the one that holds the sorted records.
static Placed* radix_group(Placed* from, Placed* spare, std::uint32_t n, int bits) {
    lsd_radix_sort(from, spare, n, bits, [](const Placed& p) { return p.order; });
    return from;
}

// The rooms of a large tree's ordering, taken when the index is ordered so that writing
// the reports asks for no more memory; kept for the run.
void take_large_rooms(std::uint32_t count) {
    OrderState& o = index_state.order;
    int bits = top_bits_for(count);
    // The group's chains are read in step, one a bucket, each step a trip to memory: a larger
    // tree's buckets hold more entries each, so its room grows with it (a thirty-second of
    // the tree, 1.25 bytes a line), that at least as many chains are read together.
    std::uint32_t room = std::max(index_limits.group_room, count / 32);
    if (o.top_first != nullptr && o.group_room_size >= room && o.top_bits >= bits) return;
    bits = std::max(bits, o.top_bits);
    for (void* p :
         {static_cast<void*>(o.top_first), static_cast<void*>(o.top_last), static_cast<void*>(o.top_count),
          static_cast<void*>(o.top_one_key), static_cast<void*>(o.group_room), static_cast<void*>(o.placed),
          static_cast<void*>(o.reading)})
        dos_heap_free(p);
    o.group_room_size = std::max(room, o.group_room_size);
    o.top_bits = bits;
    o.top_first = static_cast<IndexNode**>(dos_heap_alloc(sizeof(IndexNode*) << bits));
    o.top_last = static_cast<IndexNode**>(dos_heap_alloc(sizeof(IndexNode*) << bits));
    o.top_count = static_cast<std::uint32_t*>(dos_heap_alloc(sizeof(std::uint32_t) << bits));
    o.top_one_key = static_cast<bool*>(dos_heap_alloc(sizeof(bool) << bits));
    o.group_room = static_cast<Sorting*>(dos_heap_alloc(sizeof(Sorting) * o.group_room_size));
    o.placed = static_cast<Placed*>(dos_heap_alloc(sizeof(Placed) * o.group_room_size));
    o.reading = static_cast<Reading*>(dos_heap_alloc(sizeof(Reading) * o.group_room_size));
    if (o.top_first == nullptr || o.top_last == nullptr || o.top_count == nullptr ||
        o.top_one_key == nullptr || o.group_room == nullptr || o.placed == nullptr || o.reading == nullptr)
        fail_memory();
}

// Shows a group's entries in the order of its sorted records, what the visit reads of
// each asked for some entries ahead: the room itself is at hand in the cache.
static void show_placed(const Shower& s, const Sorting* room, const Placed* first, const Placed* last) {
    for (const Placed* p = first; p < last; ++p) {
        if (last - p > std::ptrdiff_t(2 * LookAhead)) __builtin_prefetch(&room[p[2 * LookAhead].at]);
        if (last - p > std::ptrdiff_t(LookAhead)) {
            const Sorting& ahead = room[p[LookAhead].at];
            ask_for_reads(s, ahead.key, ahead.value);
        }
        IndexNode shown{room[p->at].key, room[p->at].value, nullptr, nullptr};
        s.visit(&shown, s.context);
    }
}

// Sorts a large integer-keyed tree as it is walked, a group of buckets at a time, and
// shows each group's entries straight from the room they were sorted in: the nodes are
// never linked in their final order, so the walk reads each node once more, from the
// room's order, rather than chasing links through the whole pool. The tree's chains are
// left as its buckets made them; a later walk deals the nodes again from their blocks.
void walk_large(int band, int slot, const Shower& s) {
    OrderState& o = index_state.order;
    const TreeStats* st = tree_stats(band, slot);
    std::uint64_t span = st->high - st->low;
    int shift = std::max(0, bit_length(span) - top_bits_for(st->count));
    std::uint32_t buckets = std::uint32_t(span >> shift) + 1;
    std::fill(o.top_first, o.top_first + buckets, nullptr);
    std::fill(o.top_count, o.top_count + buckets, 0u);
    IndexNode* const* blocks = tree_blocks(band, slot);
    bool keys_kept = integer_keys_kept();
    // Each bucket: its entries in reverse log order. The node blocks lie among the text
    // blocks, each a stream of its own that the processor does not follow from the one
    // before: the next block's first lines are asked for as each block is begun.
    for (std::uint32_t first = 0, b = 0; first < st->count; first += NodesPerBlock, ++b) {
        std::uint32_t in_block = std::min(NodesPerBlock, st->count - first);
        if (st->count - first > NodesPerBlock)
            for (std::uint32_t line = 0; line < 4; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(blocks[b + 1]) + 64 * line);
        for (IndexNode* n = blocks[b]; n < blocks[b] + in_block; ++n) {
            std::uint64_t k = keys_kept ? link_key(n) : integer_key(n->key);
            set_link_key(n, k);
            std::uint32_t d = std::uint32_t((k - st->low) >> shift);
            n->right = o.top_first[d];
            o.top_first[d] = n;
            ++o.top_count[d];
        }
    }
    bool crowded = false;
    for (std::uint32_t d = 0; d < buckets; ++d) crowded = crowded || o.top_count[d] > o.group_room_size;
    if (crowded) relink_crowded(blocks, st, shift);
    Sorting* room = o.group_room;
    std::uint64_t width = (std::uint64_t(1) << shift) - 1;
    for (std::uint32_t d = 0; d < buckets;) {
        if (o.top_count[d] > o.group_room_size) {  // too many for the room: sorted on its own
            IndexNode* n = o.top_first[d];
            if (o.top_last[d] != nullptr) {  // one key, in log order: already in order
                show_chain(s, n);
            } else {
                std::uint64_t sub_low = st->low + (std::uint64_t(d) << shift);
                Chain part =
                    radix_sort(n, o.top_count[d], sub_low, std::min(width, st->high - sub_low), 1, false);
                show_chain(s, part.head);
            }
            ++d;
            continue;
        }
        // The group: buckets from d on that fit the room together. Each entry's order in the
        // group is its bucket's place among the group's buckets that hold entries, above the
        // bits below the buckets' (so that the group sorts on as few bits as its buckets
        // need, whatever the empty ones between them), and the group takes no more buckets
        // than that fits 32 bits (one bucket's bits always do: the keys span 33 bits at most,
        // the buckets take 16 of them). Their chains are read in step, each filling its part
        // of the room from the back, so into log order.
        std::uint32_t end = d, used = 0;
        int live = 0;
        auto ranks_fit = [shift](int n) { return (std::uint64_t(n) << shift) <= (std::uint64_t(1) << 32); };
        for (; end < buckets && used + o.top_count[end] <= o.group_room_size && ranks_fit(live + 1); ++end) {
            if (o.top_first[end] == nullptr) continue;
            used += o.top_count[end];
            o.reading[live] = {o.top_first[end], used, std::uint32_t(std::uint64_t(live) << shift)};
            ++live;
        }
        const int live_buckets = live;
        while (live > 0) {
            for (int j = 0; j < live;) {
                Reading& r = o.reading[j];
                IndexNode* n = r.at;
                std::uint32_t at = --r.to, order = r.rank | std::uint32_t((link_key(n) - st->low) & width);
                room[at] = {n->key, n->value};
                o.placed[at] = {order, at};
                r.at = n->right;
                if (r.at != nullptr) {
                    __builtin_prefetch(r.at);
                    ++j;
                } else {
                    r = o.reading[--live];
                }
            }
        }
        // The buckets lie in the room in key order, each in log order: sorting the whole group
        // stably sorts each bucket, a few passes where sorting them one by one would compare
        // each entry once for every halving of its bucket.
        Placed* sorted = o.placed;
        auto by_order = [](const Placed& a, const Placed& b) { return a.order < b.order; };
        if (!std::is_sorted(sorted, sorted + used, by_order))
            sorted = radix_group(sorted, reinterpret_cast<Placed*>(o.reading), used,
                                 bit_length((std::uint64_t(live_buckets - 1) << shift) | width));
        show_placed(s, room, sorted, sorted + used);
        d = end;
    }
}
