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
// stable sort is always the search tree's order.
#include "index/index_order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "index/callsign_order.h"
#include "index/index_internal.h"
#include "index/index_state.h"
#include "index/repeat_table.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "store/text_store.h"

/* ==== integer keys: a stable radix sort of a chain ==== */

// Each node's key sits in its `left` link (link_key) while the tree is ordered.

struct Chain {
    IndexNode *head, *tail;
};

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

static int bit_length(std::uint64_t v) {
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// Each sorted piece clears the keys out of its nodes' `left` links while they are at hand,
// so that the finished chain is a plain tree again.
static Chain finish(Chain c) {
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
static constexpr int TopBits = 16;
static constexpr std::uint32_t LookAhead = 16;

// top_first: 1 << TopBits of them
struct Sorting {
    std::uint64_t key;
    IndexNode* node;
};
struct Reading {  // a bucket's chain read into its part of the room
    IndexNode* at;
    Sorting* to;
};
// reading: group_room_size at most
// Once a group is read, its reading room is free: the radix sort of the group takes it as
// its second room.
static_assert(sizeof(Reading) >= sizeof(Sorting) && alignof(Reading) >= alignof(Sorting));

// The buckets too large for the room (a few callsigns worked many thousand times) are
// linked again in log order in one more pass straight through the node blocks, rather
// than followed down their chains, which visit every node block once for each bucket.
// A bucket that holds one key only is then in order already: its tail is kept to say so.
static void relink_crowded(IndexNode* const* blocks, const TreeStats* st, int shift) {
    OrderState& o = index_state.order;
    auto bucket = [&](const IndexNode* n) { return std::uint32_t((link_key(n) - st->low) >> shift); };
    std::uint32_t buckets = std::uint32_t((st->high - st->low) >> shift) + 1;
    for (std::uint32_t d = 0; d < buckets; ++d)
        if (o.top_count[d] > o.group_room_size) o.top_first[d] = o.top_last[d] = nullptr;
    bool one_key[1 << TopBits];  // of the crowded buckets: no second key met yet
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

// A stable least-significant-digit radix sort of n records on the low `bits` bits of
// order_of(record), in digits of at most 11 bits: `from` and `spare` take turns, and are
// left swapped so that `from` holds the sorted records.
template <typename R, typename OrderOf>
static void lsd_radix_sort(R*& from, R*& spare, std::uint32_t n, int bits, OrderOf order_of) {
    constexpr int MaxDigit = 11;
    int passes = (bits + MaxDigit - 1) / MaxDigit;
    int digit = passes == 0 ? 0 : (bits + passes - 1) / passes;
    std::uint32_t counts[(1 << MaxDigit) + 1];
    for (int pass = 0; pass < passes; ++pass) {
        int shift = pass * digit;
        std::uint32_t mask = (1u << digit) - 1;
        std::fill(counts, counts + mask + 2, 0u);
        for (std::uint32_t i = 0; i < n; ++i) ++counts[((order_of(from[i]) >> shift) & mask) + 1];
        for (std::uint32_t d = 1; d <= mask + 1; ++d) counts[d] += counts[d - 1];
        for (std::uint32_t i = 0; i < n; ++i) spare[counts[(order_of(from[i]) >> shift) & mask]++] = from[i];
        std::swap(from, spare);
    }
}

// Sorts the n entries of a group's room by key, stably, on the bits that the keys' span
// needs, the room and `spare` taking turns. Returns the one that holds the sorted entries.
static Sorting* radix_group(Sorting* from, Sorting* spare, std::uint32_t n) {
    std::uint64_t low = from[0].key, high = from[0].key;
    for (std::uint32_t i = 1; i < n; ++i) {
        low = std::min(low, from[i].key);
        high = std::max(high, from[i].key);
    }
    lsd_radix_sort(from, spare, n, bit_length(high - low), [low](const Sorting& e) { return e.key - low; });
    return from;
}

// The rooms of a large tree's ordering, taken when the index is ordered so that writing
// the reports asks for no more memory; kept for the run.
static void take_large_rooms() {
    OrderState& o = index_state.order;
    if (o.top_first != nullptr && o.group_room_size == index_limits.group_room) return;
    for (void* p :
         {static_cast<void*>(o.top_first), static_cast<void*>(o.top_last), static_cast<void*>(o.top_count),
          static_cast<void*>(o.group_room), static_cast<void*>(o.reading)})
        dos_heap_free(p);
    o.group_room_size = index_limits.group_room;
    o.top_first = static_cast<IndexNode**>(dos_heap_alloc(sizeof(IndexNode*) << TopBits));
    o.top_last = static_cast<IndexNode**>(dos_heap_alloc(sizeof(IndexNode*) << TopBits));
    o.top_count = static_cast<std::uint32_t*>(dos_heap_alloc(sizeof(std::uint32_t) << TopBits));
    o.group_room = static_cast<Sorting*>(dos_heap_alloc(sizeof(Sorting) * o.group_room_size));
    o.reading = static_cast<Reading*>(dos_heap_alloc(sizeof(Reading) * o.group_room_size));
    if (o.top_first == nullptr || o.top_last == nullptr || o.top_count == nullptr ||
        o.group_room == nullptr || o.reading == nullptr)
        fail_memory();
}

// What the walk's visit reads of each entry beyond the entry itself (index_state.walk_reads, set by
// the report), so that the walk asks memory for that much ahead and no more: a core keeps
// only a few requests under way.
struct Shower {
    IndexVisit visit;
    void* context;
    bool calls, texts, long_texts;
};

static Shower shower(IndexVisit visit, void* context) {
    bool calls = index_state.walk_reads == WalkReads::Keys;
    bool texts = !calls && texts_in_place();  // texts held elsewhere are copied out
    return {visit, context, calls, texts, texts && index_state.walk_reads == WalkReads::LongTexts};
}

// Asks memory for a key's callsign, when the key does not hold it itself.
static void ask_for_key(TextRef key) {
    if (!text_in_ref(key)) __builtin_prefetch(reinterpret_cast<const void*>(key));
}

// Asks memory for what the visit will read of the entry of `key` and `value`. A key that
// holds its callsign is asked for all the same: a prefetch of no address never faults,
// and with the check of ask_for_key here the compiled walks lost their prefetches.
static void ask_for_reads(const Shower& s, TextRef key, TextRef value) {
    if (s.texts && !text_in_ref(value)) __builtin_prefetch(reinterpret_cast<const void*>(value));
    if (s.long_texts) __builtin_prefetch(reinterpret_cast<const void*>(value + 64));
    if (s.calls) __builtin_prefetch(reinterpret_cast<const void*>(key));
}
static void ask_for_reads(const Shower& s, const IndexNode* n) { ask_for_reads(s, n->key, n->value); }

// Shows the sorted entries of a room: each node is asked for LookAhead entries ahead,
// and what the visit reads of it half as far ahead, once the node is at hand.
template <typename R, typename NodeOf>
static void show_sorted(const Shower& s, const R* first, const R* last, NodeOf node_of) {
    for (const R* r = first; r < last; ++r) {
        if (last - r > std::ptrdiff_t(LookAhead)) __builtin_prefetch(node_of(r[LookAhead]));
        if (last - r > std::ptrdiff_t(LookAhead / 2)) ask_for_reads(s, node_of(r[LookAhead / 2]));
        const IndexNode* n = node_of(*r);
        IndexNode shown{n->key, n->value, nullptr, nullptr};
        s.visit(&shown, s.context);
    }
}

static IndexNode* sorting_node(const Sorting& e) { return e.node; }

// Shows a chain in order (a large tree filed in order, a bucket too large for the room), a
// scout a few links ahead asking for the nodes and what the visit reads of them. Takes no
// stack, so a chain of any length is walked; the chain is as it was.
static void show_chain(const Shower& s, const IndexNode* n) {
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

// Sorts a large integer-keyed tree as it is walked, a group of buckets at a time, and
// shows each group's entries straight from the room they were sorted in: the nodes are
// never linked in their final order, so the walk reads each node once more, from the
// room's order, rather than chasing links through the whole pool. The tree's chains are
// left as its buckets made them; a later walk deals the nodes again from their blocks.
static void walk_large(int band, int slot, const Shower& s) {
    OrderState& o = index_state.order;
    const TreeStats* st = tree_stats(band, slot);
    std::uint64_t span = st->high - st->low;
    int shift = std::max(0, bit_length(span) - TopBits);
    std::uint32_t buckets = std::uint32_t(span >> shift) + 1;
    std::fill(o.top_first, o.top_first + buckets, nullptr);
    std::fill(o.top_count, o.top_count + buckets, 0u);
    IndexNode* const* blocks = tree_blocks(band, slot);
    bool keys_kept = integer_keys_kept();
    for (std::uint32_t i = 0; i < st->count; ++i) {  // each bucket: its entries in reverse log order
        IndexNode* n = tree_entry(blocks, i);
        std::uint64_t k = keys_kept ? link_key(n) : integer_key(n->key);
        set_link_key(n, k);
        std::uint32_t d = std::uint32_t((k - st->low) >> shift);
        n->right = o.top_first[d];
        o.top_first[d] = n;
        ++o.top_count[d];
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
        // The group: buckets from d on that fit the room together. Their chains are read in
        // step, each filling its part of the room from the back, so into log order.
        std::uint32_t end = d, used = 0;
        int live = 0;
        for (; end < buckets && used + o.top_count[end] <= o.group_room_size; ++end) {
            used += o.top_count[end];
            if (o.top_first[end] != nullptr) o.reading[live++] = {o.top_first[end], room + used};
        }
        while (live > 0) {
            for (int j = 0; j < live;) {
                Reading& r = o.reading[j];
                IndexNode* n = r.at;
                *--r.to = {link_key(n), n};
                r.at = n->right;
                if (r.at != nullptr) {
                    __builtin_prefetch(r.at);
                    ++j;
                } else {
                    r = o.reading[--live];
                }
            }
        }
        auto by_key = [](const Sorting& a, const Sorting& b) { return a.key < b.key; };
        if (used > index_limits.small_chain && !std::is_sorted(room, room + used, by_key)) {
            // The buckets lie in the room in key order, each in log order: sorting the whole
            // group stably sorts each bucket, a few passes where sorting them one by one would
            // compare each entry once for every halving of its bucket.
            Sorting* sorted = radix_group(room, reinterpret_cast<Sorting*>(o.reading), used);
            show_sorted(s, sorted, sorted + used, sorting_node);
            d = end;
            continue;
        }
        Sorting* from = room;
        for (; d < end; ++d) {  // each bucket sorted by the bits below its top ones, stably
            Sorting* last = from + o.top_count[d];
            if (!std::is_sorted(from, last, by_key)) std::stable_sort(from, last, by_key);
            show_sorted(s, from, last, sorting_node);
            from = last;
        }
    }
}

/* ==== text keys: a byte radix sort on prefixes ==== */

// Sorts records by their 64-bit `order`, stably: a byte at a time from the lowest, passing
// over the bytes in which every key is alike (the letter of a letter-grouped tree), with
// `spare` (room for as many records) as the other half of each pass.
template <typename R>
static void radix_by_prefix(R* records, R* spare, std::uint32_t count) {
    if (count < 2) return;
    std::uint32_t counts[8][256] = {};
    for (std::uint32_t i = 0; i < count; ++i)
        for (int b = 0; b < 8; ++b) ++counts[b][(records[i].order >> (8 * b)) & 0xFF];
    R* from = records;
    R* to = spare;
    for (int b = 0; b < 8; ++b) {
        std::uint32_t* c = counts[b];
        if (c[(from[0].order >> (8 * b)) & 0xFF] == count) continue;
        std::uint32_t sum = 0;
        for (int d = 0; d < 256; ++d) {
            std::uint32_t n = c[d];
            c[d] = sum;
            sum += n;
        }
        for (std::uint32_t i = 0; i < count; ++i) to[c[(from[i].order >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != records) std::copy(from, from + count, records);
}

// Puts records sorted by prefix in the text order: equal prefixes decide nothing, so each
// run of them is sorted by the callsigns, stably, in n log n however long the run
// (callsigns alike in their first eight characters).
// The node of a record whose `node` holds its address with bit 0 telling whether the
// prefix is the whole callsign.
template <typename R>
static IndexNode* node_of(const R& r) {
    return reinterpret_cast<IndexNode*>(r.node & ~std::uintptr_t(1));
}

// Each callsign of a run is measured once, not at every comparison: the run's texts are
// sorted as (text, length) pairs, and the records follow them through `spare`. Callsigns
// alike in their first eight characters mostly differ in the next eight: when every text
// of the run is at most 16 characters long with no byte 0x80 among them (which packs like
// the end of a text), those eight, packed as the first are, order the run by themselves.
struct RunText {
    std::uint64_t order;  // characters 8 to 15, from the end the order reads first
    const char* call;     // null: a remark line, before every callsign
    std::uint32_t length, at;
};

static std::uint64_t next_eight(const char* s, std::size_t n, bool from_right, bool* simple) {
    std::uint64_t p = 0;
    *simple = n <= 16;
    for (std::size_t i = 0; i < 16 && i < n; ++i)
        if (static_cast<unsigned char>(s[from_right ? n - 1 - i : i]) == 0x80) *simple = false;
    for (std::size_t i = 8; i < 16; ++i) {
        std::uint64_t c = i < n ? static_cast<unsigned char>(s[from_right ? n - 1 - i : i]) ^ 0x80u : 0;
        p = p << 8 | c;
    }
    return p;
}
// run_texts: grown as runs need

// `key_of` gives each record's key (0 for a remark line); a key that holds its callsign
// has it copied out into a room of its own for the run, which stays where it is while the
// run's texts are sorted.
template <typename R, typename KeyOf>
static void sort_run_by_texts(R* first, R* last, R* spare, KeyOf key_of) {
    OrderState& o = index_state.order;
    auto n = std::size_t(last - first);
    if (n > o.run_room) {
        dos_heap_free(o.run_texts);
        o.run_room = std::max(n, 2 * o.run_room);
        o.run_texts = static_cast<RunText*>(
            dos_heap_alloc(2 * o.run_room * sizeof(RunText) + o.run_room * sizeof(KeyRoom)));
        if (o.run_texts == nullptr) fail_memory();
    }
    auto* rooms = reinterpret_cast<KeyRoom*>(o.run_texts + 2 * o.run_room);
    bool from_right = has_option(opt::CALLRIGHT), all_simple = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 8 < n) ask_for_key(key_of(first[i + 8]));  // texts scattered through the pool
        TextRef key = key_of(first[i]);
        std::size_t length = 0;
        const char* call = key != 0 ? key_text(key, &rooms[i], &length) : nullptr;
        bool simple = false;
        std::uint64_t next = call != nullptr ? next_eight(call, length, from_right, &simple) : 0;
        all_simple = all_simple && simple && call != nullptr;
        o.run_texts[i] = {next, call, std::uint32_t(length), std::uint32_t(i)};
    }
    if (all_simple)
        radix_by_prefix(o.run_texts, o.run_texts + n, std::uint32_t(n));
    else
        std::stable_sort(o.run_texts, o.run_texts + n, [from_right](const RunText& a, const RunText& b) {
            if (a.call == nullptr || b.call == nullptr) return a.call == nullptr && b.call != nullptr;
            return compare_texts(a.call, a.length, b.call, b.length, from_right) < 0;
        });
    for (std::size_t i = 0; i < n; ++i) spare[i] = first[o.run_texts[i].at];
    std::copy(spare, spare + n, first);
}

template <typename R, typename Before, typename KeyOf>
static void order_equal_prefixes(R* first, R* last, R* spare, Before before, KeyOf key_of) {
    for (R* run_start = first; run_start < last;) {
        R* run_end = run_start + 1;
        while (run_end < last && run_end->order == run_start->order) ++run_end;
        if (run_end - run_start > 1 && !std::is_sorted(run_start, run_end, before))
            sort_run_by_texts(run_start, run_end, spare, key_of);
        run_start = run_end;
    }
}

struct TextEntry {
    std::uint64_t order;  // the text order's prefix
    std::uintptr_t node;  // the node's address; bit 0: the prefix is the whole callsign
};
static TextRef key_of(const TextEntry& e) { return node_of(e)->key; }

// The text order of two keys that are not remark lines.
static bool call_before(TextRef a, TextRef b) {
    KeyRoom ra, rb;
    return compare_calls(key_text(a, &ra), key_text(b, &rb)) < 0;
}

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
static void walk_looking_ahead(IndexNode* root, const Shower& s) {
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
static void order_by_text(int band, int slot, const TreeStats* st) {
    std::uint32_t count = st->count;
    auto* entries = static_cast<TextEntry*>(dos_heap_alloc(std::size_t(count) * 2 * sizeof(TextEntry)));
    if (entries == nullptr) fail_memory();
    bool from_right = has_option(opt::CALLRIGHT);
    IndexNode* const* blocks = tree_blocks(band, slot);
    for (std::uint32_t i = 0; i < count; ++i) {
        IndexNode* n = tree_entry(blocks, i);
        if (i + 8 < count) ask_for_key(tree_entry(blocks, i + 8)->key);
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
    index_state.order.looking_ahead[band][slot] = true;
    dos_heap_free(entries);
}

/* ==== small trees: a batch at a time, as they are written ==== */

// A letter-grouped log has hundreds of small trees, and following one tree's chain in a
// large log would miss the cache at every node. So the nodes of a batch of trees are
// read straight through their blocks into arrays of records, and the trees are sorted
// there, in the cache. A batch is made when its first tree is about to be walked, and
// the walk takes the entries from the records, in their order, asking for the texts
// ahead; the chains themselves stay in log order (and can be batched again).
struct Record {
    std::uint64_t order;        // the integer key, or the text order's prefix
    std::uintptr_t key, value;  // the entry's, as the walk shows them
    std::uintptr_t node;        // the node's address; bit 0: the prefix is the whole callsign
};
// batch: taken when the index is ordered

static bool by_text_order() { return has_option(opt::CALLORDER) && !has_option(opt::NOASCII); }
static int first_slot() { return has_option(opt::NOLAST) ? 0 : 1; }
static int last_slot() { return has_option(opt::NOLAST) ? 0 : SlotCount - 1; }

// A tree's nodes are read in log order straight through their blocks; the key texts,
// which lie elsewhere, are asked for a few entries ahead.
static void gather(bool by_text) {
    OrderState& o = index_state.order;
    bool texts = has_option(opt::CALLORDER);  // keys that point to texts
    bool from_right = has_option(opt::CALLRIGHT);
    constexpr std::uint32_t Ahead = 8;
    for (int j = 0; j < o.member_count; ++j) {
        IndexNode* const* blocks = tree_blocks(o.members[j].band, o.members[j].slot);
        Record* to = o.batch + o.members[j].first;
        std::uint32_t count = o.members[j].count;
        for (std::uint32_t i = 0; i < count; ++i) {
            IndexNode* n = tree_entry(blocks, i);
            if (texts && i + Ahead < count) ask_for_key(tree_entry(blocks, i + Ahead)->key);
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
    constexpr std::uint32_t ByInsertion = 32;  // fewer records than a radix pass is worth
    for (int j = 0; j < o.member_count; ++j) {
        if (!tree_stats(o.members[j].band, o.members[j].slot)->unsorted) continue;
        Record* first = o.batch + o.members[j].first;
        std::uint32_t n = o.members[j].count;
        if (n <= ByInsertion) {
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
    for (int b = band; b < BandCount; ++b)
        for (int s = b == band ? slot : first_slot(); s <= last_slot(); ++s) {
            if (!o.in_log_order[b][s]) continue;
            const TreeStats* st = tree_stats(b, s);
            if (used + st->count > o.batch_room) goto full;
            o.members[o.member_count++] = {b, s, used, st->count};
            used += st->count;
        }
full:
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

void walk_tree(int band, int slot, void (*visit)(const IndexNode*, void*), void* context) {
    OrderState& o = index_state.order;
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < o.member_count; ++j) {
            if (o.members[j].band != band || o.members[j].slot != slot) continue;
            const Record* first = o.batch + o.members[j].first;
            const Record* last = first + o.members[j].count;
            Shower s = shower(visit, context);
            for (const Record* r = first; r != last; ++r) {
                if (last - r > 64) ask_for_reads(s, r[64].key, r[64].value);
                IndexNode shown{r->key, r->value, nullptr, nullptr};
                visit(&shown, context);
            }
            return;
        }
        if (!o.in_log_order[band][slot]) break;
        order_batch(band, slot);
    }
    if (o.sorted_as_walked[band][slot]) {
        walk_large(band, slot, shower(visit, context));
        return;
    }
    if (o.looking_ahead[band][slot]) {
        o.looking_ahead[band][slot] = false;  // the walk leaves a plain tree behind
        walk_looking_ahead(index_state.roots[band][slot], shower(visit, context));
        return;
    }
    show_chain(shower(visit, context), index_state.roots[band][slot]);
}

void forget_order() {
    OrderState& o = index_state.order;
    std::fill(&o.in_log_order[0][0], &o.in_log_order[0][0] + BandCount * SlotCount, false);
    std::fill(&o.looking_ahead[0][0], &o.looking_ahead[0][0] + BandCount * SlotCount, false);
    std::fill(&o.sorted_as_walked[0][0], &o.sorted_as_walked[0][0] + BandCount * SlotCount, false);
    o.member_count = 0;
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
                o.in_log_order[band][slot] = small = true;
            } else if (by_text) {
                order_by_text(band, slot, st);
            } else if (st->unsorted) {
                take_large_rooms();
                o.sorted_as_walked[band][slot] = true;
            } else if (warnings_on() || integer_keys_kept()) {  // a log already in this tree's order
                finish({*root, nullptr});                       // repeat counts or keys sit in `left`
            }
        }
    clear_repeats();  // counting is over: its tables make room for the batch
    if (small && (o.batch == nullptr || o.batch_room != index_limits.batch_entries)) {
        dos_heap_free(o.batch);  // taken now, so that writing the reports needs no more memory
        dos_heap_free(o.spare);
        o.batch_room = index_limits.batch_entries;
        o.batch = static_cast<Record*>(dos_heap_alloc(o.batch_room * sizeof(Record)));
        o.spare = static_cast<Record*>(dos_heap_alloc(o.batch_room * sizeof(Record)));
        if (o.batch == nullptr || o.spare == nullptr) fail_memory();
    }
}
