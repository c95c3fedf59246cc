// Counting repeated callsigns: for each tree an open-addressing hash of its
// classes of equal callsigns. Classes are equal texts in the text orders and
// equal prefix and suffix ranks under NOASCII, which is what compare_calls
// counts as 0.
//
// A slot is 8 bytes in one of two forms. Most classes are short: a callsign
// of at most 7 characters, or any NOASCII class, fits in the slot's low 56
// bits exactly, and the top byte counts its entries so far (1 to 255). A
// repeat of a short class then costs the one cache line of its slot. Any
// other class (a longer callsign, or a class past 255 entries) is long: the
// slot holds the number of one of its entries in the tree and 24 bits of its
// hash, the top byte 0, and that entry's `left` link holds the count; its text
// is compared to tell the class. One table a tree keeps each table small and its growth cheap.
//
// Many logs arrive sorted by callsign, or against it, and then every class of
// a tree is one run of entries: while a tree's keys only ever rise (or only
// fall) a new key is either that of the last entry or new to the tree, and no
// table is needed; the count of a class then lives in its first entry's
// `left` link, which a chain in log order does not use. A tree gets its table
// when its keys first turn back.
#include "index/repeat_table.h"

#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "index/callsign_order.h"
#include "index/index_internal.h"
#include "index/index_state.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "store/text_store.h"

using Slot = std::uint64_t;  // 0: a free slot
static constexpr Slot Low56 = (Slot(1) << 56) - 1;
static constexpr Slot OneMore = Slot(1) << 56;  // one more entry in a short slot

static constexpr std::int8_t Hashed = 2;  // a RepeatTable's direction once it has its table

// A callsign's class as the table sees it: its short form, when it has one, and a hash,
// the same whichever form the class's slot has.
struct ClassKey {
    bool short_form;
    Slot low;  // the short form: the NOASCII class, or the callsign's bytes, the first lowest
    std::uint64_t hash;
};

static std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9u;
    return h ^ h >> 29;
}

// The class of a callsign of n bytes in the text orders. A callsign has no NUL byte, so
// the bytes of a short one tell its length too.
static ClassKey text_class(const char* call, std::size_t n) {
    if (n <= 7) {
        Slot k = 0;
        for (std::size_t i = 0; i < n; ++i) k |= Slot(static_cast<unsigned char>(call[i])) << (8 * i);
        return {true, k, mix(k)};
    }
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(call[i])) * 0x100000001B3u;
    return {false, 0, mix(h)};
}

static ClassKey class_key(const char* call) {
    if (has_option(opt::NOASCII)) {
        Slot c = noascii_class(call);
        return {true, c, mix(c)};
    }
    return text_class(call, std::strlen(call));
}

// The class of a key: one that holds its callsign holds its short form too.
static ClassKey class_key(TextRef key, KeyRoom* room) {
    if (text_in_ref(key) && !has_option(opt::NOASCII)) {
        Slot k = std::uint64_t(key) >> 8;  // the callsign's bytes, the first lowest, as above
        return {true, k, mix(k)};
    }
    return class_key(key_text(key, room));
}

static bool is_short(Slot s) { return s >= OneMore; }
static Slot hash_tag(std::uint64_t hash) { return (hash >> 40) << 32; }  // a long slot's upper half
static Slot long_slot(std::uint64_t hash, std::uint32_t entry) { return hash_tag(hash) | (entry + 1); }
static std::uint32_t entry_in(Slot s) { return std::uint32_t(s) - 1; }
static Slot tag_in(Slot s) { return s & ~Slot(0xFFFFFFFFu); }

// Where a probe for `hash` starts in `capacity` slots, and the slot after `at`. The start
// is taken from the 24 bits a long slot keeps (then from the hash's lowest), so that a
// table of up to 2^24 slots grows without reading any entry's callsign again.
static std::uint32_t probe_start(std::uint64_t hash, std::uint32_t capacity) {
    return std::uint32_t(hash >> 40 | hash << 24) & (capacity - 1);
}
static std::uint32_t probe_next(std::uint32_t at, std::uint32_t capacity) {
    return (at + 1) & (capacity - 1);
}

// Puts `s` in the first free slot from where `hash` starts.
static void place(Slot* slots, std::uint32_t capacity, std::uint64_t hash, Slot s) {
    std::uint32_t at = probe_start(hash, capacity);
    while (slots[at] != 0) at = probe_next(at, capacity);
    slots[at] = s;
}

static IndexNode* entry_of(int tree, std::uint32_t entry) {
    return tree_entry(tree_blocks(tree / SlotCount, tree % SlotCount), entry);  // see tree_number
}

// A total order of the keys in which equal means the same class.
static int order_of(const char* a, const char* b) {
    if (!has_option(opt::NOASCII)) return std::strcmp(a, b);
    std::uint32_t x = noascii_class(a), y = noascii_class(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The same order for two keys; two that hold their callsigns compare without copying them.
static int order_of_keys(TextRef a, TextRef b) {
    if (text_in_ref(a) && text_in_ref(b) && !has_option(opt::NOASCII)) {
        std::uint64_t x = held_key_rank(a), y = held_key_rank(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    KeyRoom ra, rb;
    return order_of(key_text(a, &ra), key_text(b, &rb));
}

// The hash of the class that a slot of tree `tree` holds, as far as a table of `capacity`
// slots places it: for a long slot in a table of up to tag_slots (2^24), the bits of its tag.
static std::uint64_t hash_of_slot(int tree, Slot s, std::uint32_t capacity) {
    if (is_short(s)) return mix(s & Low56);
    if (capacity <= index_limits.tag_slots)
        return tag_in(s) << 8;  // the tag's 24 bits back at the hash's top
    KeyRoom room;
    return class_key(entry_of(tree, entry_in(s))->key, &room).hash;
}

static void grow(RepeatTable* t, int tree) {
    std::uint32_t bigger = t->capacity == 0 ? 16 : t->capacity * 2;
    auto* slots = static_cast<Slot*>(dos_heap_calloc(bigger, sizeof(Slot)));
    if (slots == nullptr) fail_memory();
    for (std::uint32_t i = 0; i < t->capacity; ++i)
        if (t->slots[i] != 0) place(slots, bigger, hash_of_slot(tree, t->slots[i], bigger), t->slots[i]);
    dos_heap_free(t->slots);
    t->slots = slots;
    t->capacity = bigger;
}

void clear_repeats() {
    for (RepeatTable& t : index_state.tables) {
        dos_heap_free(t.slots);
        t = RepeatTable{};
    }
}

// A slot for a class that is not yet in the table: `first`, its entry number `entry`,
// and `count` entries so far.
static Slot new_slot(const ClassKey& c, IndexNode* first, std::uint32_t entry, std::uint32_t count) {
    if (c.short_form && count <= index_limits.short_most) return Slot(count) << 56 | c.low;
    set_link_count(first, count);
    return long_slot(c.hash, entry);
}

// The keys of the tree turned back: its classes so far, one run each, go into its table.
// The first entry of each class is the one whose `left` holds a count.
static void build_table(RepeatTable* t, int tree, std::uint32_t filed) {
    for (std::uint32_t i = 0; i < filed; ++i) {
        IndexNode* n = entry_of(tree, i);
        if (n->key == 0 || !link_in_state(n)) continue;
        if ((t->used + 1) * 4 > t->capacity * 3) grow(t, tree);
        KeyRoom room;
        ClassKey c = class_key(n->key, &room);
        place(t->slots, t->capacity, c.hash, new_slot(c, n, i, link_count(n)));
        ++t->used;
    }
    t->direction = Hashed;
}

// While the keys of a tree run one way: the count, or -1 once they have turned back.
static std::int64_t count_in_run(RepeatTable* t, IndexNode* node) {
    if (t->last != nullptr) {
        int c = order_of_keys(node->key, t->last->key);
        if (c == 0) {
            t->last = node;
            std::uint32_t earlier = link_count(t->first);
            set_link_count(t->first, earlier + 1);
            return earlier;
        }
        std::int8_t way = c > 0 ? 1 : -1;
        if (t->direction != 0 && t->direction != way) return -1;
        t->direction = way;
    }
    t->last = t->first = node;
    set_link_count(node, 1);
    return 0;
}

void ask_for_repeat_slot(int tree, const char* call, std::size_t n) {
    const RepeatTable* t = &index_state.tables[tree];
    // A NOASCII class reads the callsign to its terminating zero, which this one may lack.
    if (t->direction != Hashed || has_option(opt::NOASCII)) return;
    __builtin_prefetch(&t->slots[probe_start(text_class(call, n).hash, t->capacity)], 1);
}

std::uint32_t count_repeats(int tree, std::uint32_t entry, IndexNode* node) {
    RepeatTable* t = &index_state.tables[tree];
    if (t->direction != Hashed) {
        std::int64_t k = count_in_run(t, node);
        if (k >= 0) return std::uint32_t(k);
        build_table(t, tree, entry);
    }
    if ((t->used + 1) * 4 > t->capacity * 3) grow(t, tree);
    KeyRoom room;
    ClassKey c = class_key(node->key, &room);
    std::uint32_t at = probe_start(c.hash, t->capacity);
    for (; t->slots[at] != 0; at = probe_next(at, t->capacity)) {
        Slot& s = t->slots[at];
        if (is_short(s)) {
            if (!c.short_form || (s & Low56) != c.low) continue;
            std::uint32_t earlier = std::uint32_t(s >> 56);
            s = earlier < index_limits.short_most ? s + OneMore
                                                  : new_slot({false, 0, c.hash}, node, entry, earlier + 1);
            return earlier;
        }
        if (tag_in(s) != hash_tag(c.hash)) continue;
        IndexNode* holder = entry_of(tree, entry_in(s));
        if (order_of_keys(holder->key, node->key) != 0) continue;
        std::uint32_t earlier = link_count(holder);
        set_link_count(holder, earlier + 1);
        return earlier;
    }
    t->slots[at] = new_slot(c, node, entry, 1);
    ++t->used;
    return 0;
}
