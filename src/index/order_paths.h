// What the ordering's files share, and each path's entry points. A tree takes one
// of four paths through the ordering, chosen by order_index (TreePath, in
// index_state.h), one file a path:
//
//   path            the trees                                 file
//   Batch           up to a batch of entries (nearly all)     order_batch.cpp
//   SortedAsWalked  larger, with integer keys, out of order   order_large_keys.cpp
//   LookAhead       larger, in a text order                   order_large_text.cpp
//   Chain           larger, with integer keys, in order       index_order.cpp (show_chain)
//
// index_order.cpp holds the entry points, order_index and walk_tree, which
// choose the path, and the walk of a chain. Shared here: the integer chain
// sort's result and its digits, the sorts of the text orders, and the walks'
// asking memory ahead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dos/heap.h"
#include "index/callsign_order.h"
#include "index/index_internal.h"
#include "index/index_state.h"
#include "messages/messages.h"
#include "store/text_store.h"

/* ==== how far ahead memory is asked for ==== */

// A core keeps only a few requests under way: each walk asks for what it reads a few
// entries before it comes to them, these many.
inline constexpr std::uint32_t LookAhead = 16;     // nodes; what the visit reads of them, half as far
inline constexpr std::uint32_t KeysAhead = 8;      // key texts, while a tree's nodes are read
inline constexpr std::uint32_t RecordsAhead = 64;  // what the visit reads, walking a batch's records

/* ==== integer keys ==== */

struct Chain {
    IndexNode *head, *tail;
};

inline int bit_length(std::uint64_t v) {
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

/// Clears the keys out of a sorted chain's `left` links, so that it is a plain tree again.
Chain finish(Chain c);

// A stable least-significant-digit radix sort of n records on the low `bits` bits of
// order_of(record), in digits of at most 11 bits: `from` and `spare` take turns, and are
// left swapped so that `from` holds the sorted records.
template <typename R, typename OrderOf>
void lsd_radix_sort(R*& from, R*& spare, std::uint32_t n, int bits, OrderOf order_of) {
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

/* ==== walks ==== */

// What the walk's visit reads of each entry beyond the entry itself (index_state.walk_reads, set by
// the report), so that the walk asks memory for that much ahead and no more: a core keeps
// only a few requests under way.
struct Shower {
    IndexVisit visit;
    void* context;
    bool calls, texts, long_texts;
};

inline Shower shower(IndexVisit visit, void* context) {
    bool calls = index_state.walk_reads == WalkReads::Keys;
    bool texts = !calls && texts_in_place();  // texts held elsewhere are copied out
    return {visit, context, calls, texts, texts && index_state.walk_reads == WalkReads::LongTexts};
}

// Asks memory for a key's callsign, when the key does not hold it itself.
inline void ask_for_key(TextRef key) {
    if (!text_in_ref(key)) __builtin_prefetch(reinterpret_cast<const void*>(key));
}

// Asks memory for what the visit will read of the entry of `key` and `value`. A key that
// holds its callsign is asked for all the same: a prefetch of no address never faults,
// and with the check of ask_for_key here the compiled walks lost their prefetches.
inline void ask_for_reads(const Shower& s, TextRef key, TextRef value) {
    if (s.texts && !text_in_ref(value)) __builtin_prefetch(reinterpret_cast<const void*>(value));
    if (s.long_texts) __builtin_prefetch(reinterpret_cast<const void*>(value + 64));
    if (s.calls) __builtin_prefetch(reinterpret_cast<const void*>(key));
}
inline void ask_for_reads(const Shower& s, const IndexNode* n) { ask_for_reads(s, n->key, n->value); }

/// Shows a chain in order (a large tree filed in order, a bucket too large for a room).
void show_chain(const Shower& s, const IndexNode* n);

/* ==== text keys: a byte radix sort on prefixes ==== */

// Sorts records by their 64-bit `order`, stably: a byte at a time from the lowest, passing
// over the bytes in which every key is alike (the letter of a letter-grouped tree), with
// `spare` (room for as many records) as the other half of each pass.
template <typename R>
void radix_by_prefix(R* records, R* spare, std::uint32_t count) {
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
IndexNode* node_of(const R& r) {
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

inline std::uint64_t next_eight(const char* s, std::size_t n, bool from_right, bool* simple) {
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

// `key_of` gives each record's key (0 for a remark line); a key that holds its callsign
// has it copied out into a room of its own for the run, which stays where it is while the
// run's texts are sorted.
template <typename R, typename KeyOf>
void sort_run_by_texts(R* first, R* last, R* spare, KeyOf key_of) {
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
    bool from_right = index_option(opt::CALLRIGHT), all_simple = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + KeysAhead < n) ask_for_key(key_of(first[i + KeysAhead]));  // texts scattered through the pool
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
void order_equal_prefixes(R* first, R* last, R* spare, Before before, KeyOf key_of) {
    for (R* run_start = first; run_start < last;) {
        R* run_end = run_start + 1;
        while (run_end < last && run_end->order == run_start->order) ++run_end;
        if (run_end - run_start > 1 && !std::is_sorted(run_start, run_end, before))
            sort_run_by_texts(run_start, run_end, spare, key_of);
        run_start = run_end;
    }
}
// The text order of two keys that are not remark lines.
inline bool call_before(TextRef a, TextRef b) {
    KeyRoom ra, rb;
    return compare_calls(key_text(a, &ra), key_text(b, &rb)) < 0;
}

/* ==== the trees' slots ==== */

inline bool by_text_order() { return index_option(opt::CALLORDER) && !index_option(opt::NOASCII); }
inline int first_slot() { return index_option(opt::NOLAST) ? 0 : 1; }
inline int last_slot() { return index_option(opt::NOLAST) ? 0 : SlotCount - 1; }

/* ==== the paths ==== */

/// A large tree with integer keys (order_large_keys.cpp): the rooms its sort takes, taken
/// when the index is ordered; the walk that sorts it.
void take_large_rooms(std::uint32_t count);
void walk_large(int band, int slot, const Shower& s);
/// A large tree in a text order (order_large_text.cpp): linked in order, and walked.
void order_by_text(int band, int slot, const TreeStats* st);
void walk_looking_ahead(IndexNode* root, const Shower& s);
/// Small trees (order_batch.cpp): the batch's rooms, taken when the index is ordered; the
/// walk of a tree from the batch that holds it, made when its first tree is walked.
void take_batch_rooms();
void walk_batched(int band, int slot, const Shower& s);
/// Forgets the batch at hand.
void forget_batch();
