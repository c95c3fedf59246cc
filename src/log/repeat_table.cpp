// Counting repeated callsigns: for each tree an open-addressing hash of the
// first entry of each class of equal callsigns. Classes are equal texts in
// the text orders and equal prefix and suffix ranks under NOASCII, which is
// what compare_calls counts as 0. A slot holds, in 8 bytes, the entry's number
// in its tree and 32 bits of its hash, so that slots of other classes are
// passed over and a table grows without touching the entries; a large log's
// probes then cost one cache line each. The count of a class lives in its
// first entry's `left` link, which a chain in log order does not use. One
// table a tree keeps each table small and its growth cheap.
//
// Many logs arrive sorted by callsign, or against it, and then every class of
// a tree is one run of entries: while a tree's keys only ever rise (or only
// fall) a new key is either that of the last entry or new to the tree, and no
// table is needed. A tree gets its table when its keys first turn back.
#include "log/repeat_table.h"

#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "log/callsign_order.h"
#include "log/station_index.h"
#include "run/messages.h"

// A slot: the entry's number in its tree, plus 1 (0: a free slot), and its class's hash.
struct Slot {
    std::uint32_t entry, hash;
};

struct RepeatTable {
    Slot* slots;
    std::uint32_t capacity;  // a power of two, or 0
    std::uint32_t used;
    IndexNode* last;        // the last keyed entry filed, while there is no table
    IndexNode* run;         // the first entry of last's class
    std::int8_t direction;  // of the keys so far: 0 all equal, 1 rising, -1 falling, Hashed
};
static constexpr std::int8_t Hashed = 2;
static RepeatTable tables[BandCount * SlotCount];

static const char* key_of(const IndexNode* n) { return reinterpret_cast<const char*>(n->key); }
static std::uint32_t count_of(const IndexNode* n) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(n->left));
}

static std::uint32_t hash_of(const char* call) {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    if (has_option(opt::NOASCII)) {
        h ^= noascii_class(call);
    } else {
        for (const char* p = call; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3u;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return std::uint32_t(h ^ (h >> 32));
}

static bool same_class(const char* a, const char* b) {
    if (has_option(opt::NOASCII)) return noascii_class(a) == noascii_class(b);
    return std::strcmp(a, b) == 0;
}

// A total order of the keys in which equal means the same class.
static int order_of(const char* a, const char* b) {
    if (!has_option(opt::NOASCII)) return std::strcmp(a, b);
    std::uint32_t x = noascii_class(a), y = noascii_class(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

static IndexNode* entry_of(int tree, std::uint32_t entry) {
    return tree_entry(tree_blocks(tree / SlotCount, tree % SlotCount), entry);
}

static void grow(RepeatTable* t) {
    std::uint32_t bigger = t->capacity == 0 ? 16 : t->capacity * 2;
    auto* slots = static_cast<Slot*>(dos_heap_calloc(bigger, sizeof(Slot)));
    if (slots == nullptr) fail_memory();
    for (std::uint32_t i = 0; i < t->capacity; ++i) {
        if (t->slots[i].entry == 0) continue;
        std::uint32_t at = t->slots[i].hash & (bigger - 1);
        while (slots[at].entry != 0) at = (at + 1) & (bigger - 1);
        slots[at] = t->slots[i];
    }
    dos_heap_free(t->slots);
    t->slots = slots;
    t->capacity = bigger;
}

void clear_repeats() {
    for (RepeatTable& t : tables) {
        dos_heap_free(t.slots);
        t = RepeatTable{};
    }
}

// Enters a class's first entry, which is not yet in the table.
static void enter(RepeatTable* t, std::uint32_t entry, std::uint32_t h) {
    if ((t->used + 1) * 4 > t->capacity * 3) grow(t);
    std::uint32_t at = h & (t->capacity - 1);
    while (t->slots[at].entry != 0) at = (at + 1) & (t->capacity - 1);
    t->slots[at] = {entry + 1, h};
    ++t->used;
}

// The keys of the tree turned back: its classes so far, one run each, go into its table.
// The first entry of each class is the one whose `left` holds a count.
static void build_table(RepeatTable* t, int tree, std::uint32_t filed) {
    for (std::uint32_t i = 0; i < filed; ++i) {
        IndexNode* n = entry_of(tree, i);
        if (n->key != 0 && n->left != nullptr) enter(t, i, hash_of(key_of(n)));
    }
    t->direction = Hashed;
}

// While the keys of a tree run one way: the count, or -1 once they have turned back.
static std::int64_t count_in_run(RepeatTable* t, IndexNode* node) {
    if (t->last != nullptr) {
        int c = order_of(key_of(node), key_of(t->last));
        if (c == 0) {
            t->last = node;
            std::uint32_t earlier = count_of(t->run);
            t->run->left = reinterpret_cast<IndexNode*>(std::uintptr_t(earlier + 1));
            return earlier;
        }
        std::int8_t way = c > 0 ? 1 : -1;
        if (t->direction != 0 && t->direction != way) return -1;
        t->direction = way;
    }
    t->last = t->run = node;
    node->left = reinterpret_cast<IndexNode*>(std::uintptr_t(1));
    return 0;
}

std::uint32_t count_repeats(int tree, std::uint32_t entry, IndexNode* node) {
    RepeatTable* t = &tables[tree];
    if (t->direction != Hashed) {
        std::int64_t k = count_in_run(t, node);
        if (k >= 0) return std::uint32_t(k);
        build_table(t, tree, entry);
    }
    if ((t->used + 1) * 4 > t->capacity * 3) grow(t);
    const char* call = key_of(node);
    std::uint32_t h = hash_of(call);
    std::uint32_t at = h & (t->capacity - 1);
    for (; t->slots[at].entry != 0; at = (at + 1) & (t->capacity - 1)) {
        if (t->slots[at].hash != h) continue;
        IndexNode* first = entry_of(tree, t->slots[at].entry - 1);
        if (!same_class(key_of(first), call)) continue;
        std::uint32_t earlier = count_of(first);
        first->left = reinterpret_cast<IndexNode*>(std::uintptr_t(earlier + 1));
        return earlier;
    }
    t->slots[at] = {entry + 1, h};
    ++t->used;
    node->left = reinterpret_cast<IndexNode*>(std::uintptr_t(1));
    return 0;
}
