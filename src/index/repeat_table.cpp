// Counting repeated callsigns: for each tree an open-addressing hash of its
// classes of equal callsigns. Classes are equal texts in the text orders and
// equal prefix and suffix ranks under NOASCII, which is what compare_calls
// counts as 0.
//
// Most classes are held in their slots. A callsign of at most 7 characters, or
// any NOASCII class, fits in the low 56 bits of an 8-byte slot exactly, and the
// top byte counts its entries so far (1 to 255). A callsign of 8 to 15
// characters (a portable, a special-event call) fits in a 16-byte slot of the
// tree's wide table the same way, its count in the top byte of the second word.
// A repeat of a held class then costs the one cache line of its slot. Any other
// class (a longer callsign, or a class past 255 entries) is long: the slot's
// first word holds the number of one of its entries in the tree and 24 bits of
// its hash, the count byte 0, and that entry's `left` link holds the count; its
// text is compared to tell the class. A class always lives in the table its
// callsign's length chooses. One pair of tables a tree keeps each table small
// and its growth cheap.
//
// Many logs arrive sorted by callsign, or against it, and then every class of
// a tree is one run of entries: while a tree's keys only ever rise (or only
// fall) a new key is either that of the last entry or new to the tree, and no
// table is needed; the count of a class then lives in its first entry's
// `left` link, which a chain in log order does not use. A tree gets its tables
// when its keys first turn back.
#include "index/repeat_table.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "index/callsign_order.h"
#include "index/index_internal.h"
#include "index/index_state.h"
#include "messages/messages.h"
#include "store/text_store.h"

using Slot = std::uint64_t;  // a slot is one or two of these; a first word 0: a free slot
static constexpr Slot Low56 = (Slot(1) << 56) - 1;
static constexpr Slot OneMore = Slot(1) << 56;  // one more entry of a held class
static constexpr std::size_t WideMost = 15;     // the longest callsign a wide slot holds

static constexpr std::int8_t Hashed = 2;  // a RepeatTable's direction once it has its tables

static std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9u;
    return h ^ h >> 29;
}

static std::uint64_t held_hash(const Slot* word, int width) {
    return width == 1 ? mix(word[0]) : mix(mix(word[1]) ^ word[0]);
}

// The class of a callsign of n bytes in the text orders. A callsign has no NUL byte, so
// the bytes of a held one tell its length too.
static RepeatClass text_class(const char* call, std::size_t n) {
    if (n <= 7) {
        Slot k = 0;
        for (std::size_t i = 0; i < n; ++i) k |= Slot(static_cast<unsigned char>(call[i])) << (8 * i);
        return {1, true, {k, 0}, mix(k)};
    }
    if (n <= WideMost) {
        RepeatClass c = {2, true, {0, 0}, 0};
        if constexpr (std::endian::native == std::endian::little) {
            // Two reads of 8 bytes, the second ending where the callsign ends.
            Slot tail;
            std::memcpy(&c.word[0], call, 8);
            std::memcpy(&tail, call + n - 8, 8);
            c.word[1] = n == 8 ? 0 : tail >> (8 * (16 - n));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                c.word[i / 8] |= Slot(static_cast<unsigned char>(call[i])) << (8 * (i % 8));
        }
        c.hash = held_hash(c.word, 2);
        return c;
    }
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(call[i])) * 0x100000001B3u;
    return {1, false, {0, 0}, mix(h)};
}

static RepeatClass class_key(const char* call) {
    if (index_option(opt::NOASCII)) {
        Slot c = noascii_class(call);
        return {1, true, {c, 0}, mix(c)};
    }
    return text_class(call, std::strlen(call));
}

// The class of a key: one that holds its callsign holds its short form too.
static RepeatClass class_key(TextRef key, KeyRoom* room) {
    if (text_in_ref(key) && !index_option(opt::NOASCII)) {
        Slot k = std::uint64_t(key) >> 8;  // the callsign's bytes, the first lowest, as above
        return {1, true, {k, 0}, mix(k)};
    }
    return class_key(key_text(key, room));
}

static RepeatSlots* table_of(RepeatTable* t, const RepeatClass& c) {
    return c.width == 1 ? &t->narrow : &t->wide;
}
static Slot* slot_at(const RepeatSlots* s, int width, std::uint32_t at) {
    return s->words + std::size_t(at) * width;
}

// A slot's count byte is its last word's top byte: 0 in a long slot.
static bool is_held(const Slot* slot, int width) { return slot[width - 1] >= OneMore; }
static bool holds(const Slot* slot, const RepeatClass& c) {
    if (c.width == 2 && slot[0] != c.word[0]) return false;
    return (slot[c.width - 1] & Low56) == c.word[c.width - 1];
}
static Slot hash_tag(std::uint64_t hash) { return (hash >> 40) << 32; }  // a long slot's upper half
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

// Puts the slot `slot` in the first free slot of `s` from where `hash` starts.
static void place(RepeatSlots* s, int width, std::uint64_t hash, const Slot* slot) {
    std::uint32_t at = probe_start(hash, s->capacity);
    while (slot_at(s, width, at)[0] != 0) at = probe_next(at, s->capacity);
    std::memcpy(slot_at(s, width, at), slot, width * sizeof(Slot));
}

static IndexNode* entry_of(int tree, std::uint32_t entry) {
    return tree_entry(tree_blocks(tree / SlotCount, tree % SlotCount), entry);  // see tree_number
}

// A total order of the keys in which equal means the same class.
static int order_of(const char* a, const char* b) {
    if (!index_option(opt::NOASCII)) return std::strcmp(a, b);
    std::uint32_t x = noascii_class(a), y = noascii_class(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The same order for two keys; two that hold their callsigns compare without copying them.
static int order_of_keys(TextRef a, TextRef b) {
    if (text_in_ref(a) && text_in_ref(b) && !index_option(opt::NOASCII)) {
        std::uint64_t x = held_key_rank(a), y = held_key_rank(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    KeyRoom ra, rb;
    return order_of(key_text(a, &ra), key_text(b, &rb));
}

// The hash of the class that a slot of tree `tree` holds, as far as a table of `capacity`
// slots places it: for a long slot in a table of up to tag_slots (2^24), the bits of its tag.
static std::uint64_t hash_of_slot(int tree, const Slot* slot, int width, std::uint32_t capacity) {
    if (is_held(slot, width)) {
        Slot word[2] = {slot[0], width == 2 ? slot[1] : 0};
        word[width - 1] &= Low56;
        return held_hash(word, width);
    }
    if (capacity <= index_limits.tag_slots)
        return tag_in(slot[0]) << 8;  // the tag's 24 bits back at the hash's top
    KeyRoom room;
    return class_key(entry_of(tree, entry_in(slot[0]))->key, &room).hash;
}

static std::size_t table_bytes(const RepeatSlots& s, int width) {
    return std::size_t(s.capacity) * std::size_t(width) * sizeof(Slot);
}

static void grow(RepeatSlots* s, int width, int tree) {
    RepeatSlots bigger = {nullptr, s->capacity == 0 ? 16 : s->capacity * 2, s->used};
    bigger.words = static_cast<Slot*>(dos_heap_table(table_bytes(bigger, width)));
    if (bigger.words == nullptr) fail_memory();
    for (std::uint32_t i = 0; i < s->capacity; ++i) {
        const Slot* slot = slot_at(s, width, i);
        if (slot[0] != 0) place(&bigger, width, hash_of_slot(tree, slot, width, bigger.capacity), slot);
    }
    dos_heap_table_free(s->words, table_bytes(*s, width));
    *s = bigger;
}

// Room in the table of class `c` for one more class.
static RepeatSlots* room_for(RepeatTable* t, const RepeatClass& c, int tree) {
    RepeatSlots* s = table_of(t, c);
    if ((s->used + 1) * 4 > s->capacity * 3) grow(s, c.width, tree);
    return s;
}

void clear_repeats() {
    dos_heap_free(index_state.mode_repeats.slots);
    index_state.mode_repeats = ModeRepeats{};
    for (RepeatTable& t : index_state.tables) {
        dos_heap_table_free(t.narrow.words, table_bytes(t.narrow, 1));
        dos_heap_table_free(t.wide.words, table_bytes(t.wide, 2));
        t = RepeatTable{};
    }
    index_state.asked_tree = 0;
}

// The slot of a class: `first`, its entry number `entry`, and `count` entries so far.
static void fill_slot(Slot* slot, const RepeatClass& c, IndexNode* first, std::uint32_t entry,
                      std::uint32_t count) {
    if (c.held && count <= index_limits.short_most) {
        slot[0] = c.word[0];
        if (c.width == 2) slot[1] = c.word[1];
        slot[c.width - 1] |= Slot(count) << 56;
        return;
    }
    set_link_count(first, count);
    slot[0] = hash_tag(c.hash) | (entry + 1);
    if (c.width == 2) slot[1] = 0;
}

// The keys of the tree turned back: its classes so far, one run each, go into its tables.
// The first entry of each class is the one whose `left` holds a count.
static void build_table(RepeatTable* t, int tree, std::uint32_t filed) {
    for (std::uint32_t i = 0; i < filed; ++i) {
        IndexNode* n = entry_of(tree, i);
        if (n->key == 0 || !link_in_state(n)) continue;
        KeyRoom room;
        RepeatClass c = class_key(n->key, &room);
        RepeatSlots* s = room_for(t, c, tree);
        Slot slot[2];
        fill_slot(slot, c, n, i, link_count(n));
        place(s, c.width, c.hash, slot);
        ++s->used;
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
    RepeatTable* t = &index_state.tables[tree];
    // A NOASCII class reads the callsign to its terminating zero, which this one may lack.
    if (t->direction != Hashed || index_option(opt::NOASCII)) return;
    RepeatClass c = text_class(call, n);
    index_state.asked_tree = tree + 1;
    index_state.asked_class = c;
    const RepeatSlots* s = table_of(t, c);
    if (s->capacity != 0) __builtin_prefetch(slot_at(s, c.width, probe_start(c.hash, s->capacity)), 1);
}

// The twin of ask_for_repeat_slot without its record of the class: written out, for one
// helper shared by both (the class handed back through a pointer) compiled to no prefetch
// at all here, and MESKAR took a third longer.
void prefetch_repeat_slot(int tree, const char* call, std::size_t n) {
    RepeatTable* t = &index_state.tables[tree];
    if (t->direction != Hashed || index_option(opt::NOASCII)) return;
    RepeatClass c = text_class(call, n);
    const RepeatSlots* s = table_of(t, c);
    if (s->capacity != 0) __builtin_prefetch(slot_at(s, c.width, probe_start(c.hash, s->capacity)), 1);
}

// The class of `node`'s key: the one the reader asked for, when it asked for this tree's
// (the callsign it has just stored, worked out from the line it lies in, where a copy just
// made would be slow to read again), or else worked out from the key.
static RepeatClass class_of_filed(int tree, IndexNode* node) {
    bool asked = index_state.asked_tree == tree + 1;
    index_state.asked_tree = 0;
    if (asked) return index_state.asked_class;
    KeyRoom room;
    return class_key(node->key, &room);
}

// Under MODES: a class is a tree's equal callsigns of one mode class, held in one table
// for all trees. The CW and the phone contact of one station on one band are no repeat.
static std::uint32_t count_mode_repeats(int tree, IndexNode* node, std::uint8_t mode) {
    index_state.asked_tree = 0;
    ModeRepeats* m = &index_state.mode_repeats;
    if ((m->used + 1) * 2 > m->capacity) {
        ModeRepeats bigger = {nullptr, m->capacity == 0 ? 64 : m->capacity * 2, m->used};
        bigger.slots = static_cast<ModeRepeat*>(dos_heap_calloc(bigger.capacity, sizeof(ModeRepeat)));
        if (bigger.slots == nullptr) fail_memory();
        for (std::size_t i = 0; i < m->capacity; ++i) {
            if (m->slots[i].first == nullptr) continue;
            std::size_t at = m->slots[i].hash & (bigger.capacity - 1);
            while (bigger.slots[at].first != nullptr) at = (at + 1) & (bigger.capacity - 1);
            bigger.slots[at] = m->slots[i];
        }
        dos_heap_free(m->slots);
        *m = bigger;
    }
    KeyRoom room;
    std::uint64_t hash = mix(class_key(node->key, &room).hash ^ (std::uint64_t(tree) << 8 | mode));
    std::size_t at = hash & (m->capacity - 1);
    for (; m->slots[at].first != nullptr; at = (at + 1) & (m->capacity - 1)) {
        ModeRepeat& r = m->slots[at];
        if (r.hash == hash && r.tree == std::uint32_t(tree) && r.mode == mode &&
            order_of_keys(r.first->key, node->key) == 0)
            return r.count++;
    }
    m->slots[at] = ModeRepeat{node, std::uint32_t(tree), 1, hash, mode};
    ++m->used;
    return 0;
}

// Every mode as one class: no line's mode is this.
static constexpr std::uint8_t AnyMode = 0xFF;

std::uint32_t count_station_contacts(int tree, IndexNode* node) {
    return count_mode_repeats(tree, node, AnyMode);
}

bool same_station(TextRef a, TextRef b) { return order_of_keys(a, b) == 0; }

std::uint32_t count_repeats(int tree, std::uint32_t entry, IndexNode* node) {
    if (index_option(opt::MODES)) return count_mode_repeats(tree, node, index_state.mode_of_next);
    RepeatTable* t = &index_state.tables[tree];
    if (t->direction != Hashed) {  // (the reader asks only of a tree with its tables)
        std::int64_t k = count_in_run(t, node);
        if (k >= 0) return std::uint32_t(k);
        build_table(t, tree, entry);
    }
    RepeatClass c = class_of_filed(tree, node);
    RepeatSlots* s = room_for(t, c, tree);
    std::uint32_t at = probe_start(c.hash, s->capacity);
    Slot* slot;
    for (; (slot = slot_at(s, c.width, at))[0] != 0; at = probe_next(at, s->capacity)) {
        if (is_held(slot, c.width)) {
            if (!c.held || !holds(slot, c)) continue;
            std::uint32_t earlier = std::uint32_t(slot[c.width - 1] >> 56);
            if (earlier < index_limits.short_most)
                slot[c.width - 1] += OneMore;
            else
                fill_slot(slot, {c.width, false, {0, 0}, c.hash}, node, entry, earlier + 1);
            return earlier;
        }
        if (tag_in(slot[0]) != hash_tag(c.hash)) continue;
        IndexNode* holder = entry_of(tree, entry_in(slot[0]));
        if (order_of_keys(holder->key, node->key) != 0) continue;
        std::uint32_t earlier = link_count(holder);
        set_link_count(holder, earlier + 1);
        return earlier;
    }
    fill_slot(slot, c, node, entry, 1);
    ++s->used;
    return 0;
}
