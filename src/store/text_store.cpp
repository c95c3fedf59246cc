#include "store/text_store.h"

#include <bit>
#include <cstring>

#include "messages/messages.h"
#include "store/ems.h"
#include "store/pool.h"
#include "store/store_state.h"

TextRef store_text(const char* text) { return store_text(text, std::strlen(text)); }

// A pooled text keeps its length in the two bytes before it where that costs no room of
// the pool (the room is rounded to the pool's alignment anyway), and the report that
// prints it finds it there rather than measuring the text again. Such a text starts two
// bytes past the alignment, one without its length on it; either starts at an even address
// (an odd reference holds its text) and ends in a zero, so it serves as a key too. A
// callsign of 14 or 15 bytes, the longest a log commonly holds, thus takes the 16 bytes it
// took before lengths were kept.
static constexpr std::size_t LengthBytes = 2;
static_assert(PoolAlign > LengthBytes, "a text with its length tells from one without");

static bool has_length_before(const char* text) {
    return (reinterpret_cast<std::uintptr_t>(text) & (PoolAlign - 1)) == LengthBytes;
}

TextRef store_text(const char* text, std::size_t n) {
    if (store.ems_pages != 0) return ems_store_text(text, n);
    if (n + LengthBytes >= PoolBlock) fail_memory();  // cannot happen: a log's texts are at most 255 bytes
    std::size_t before =
        pool_room(std::uint32_t(n + LengthBytes + 1)) == pool_room(std::uint32_t(n + 1)) ? LengthBytes : 0;
    auto* room = static_cast<char*>(pool_alloc(std::uint16_t(n + before + 1)));
    if (room == nullptr) fail_memory();
    if (before != 0) {
        std::uint16_t len = std::uint16_t(n);
        std::memcpy(room, &len, LengthBytes);
    }
    std::memcpy(room + before, text, n);
    room[before + n] = '\0';
    return reinterpret_cast<TextRef>(room + before);
}

// A text in its reference: bit 0 set (a pooled text's address is aligned, so never odd),
// its length in bits 1 to 3 and its bytes from bit 8 on, the first lowest.
static constexpr std::size_t RefTextMax = sizeof(TextRef) - 1;
static_assert(RefTextMax <= 7, "the length fits its three bits");

// Every callsign of a log is held this way: four bytes at a time, the two reads of a text
// of four to seven bytes overlapping where it is shorter than eight.
static TextRef text_ref(const char* text, std::size_t n) {
    TextRef ref = 1 | TextRef(n) << 1;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t bytes = 0;
        if (n >= 4) {
            std::uint32_t first, last;
            std::memcpy(&first, text, 4);
            std::memcpy(&last, text + n - 4, 4);
            bytes = first | std::uint64_t(last) << (8 * (n - 4));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                bytes |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        }
        return ref | TextRef(bytes) << 8;
    }
    for (std::size_t i = 0; i < n; ++i) ref |= TextRef(static_cast<unsigned char>(text[i])) << (8 * (i + 1));
    return ref;
}

TextRef store_shown_text(const char* text, std::size_t n) {
    if (store.ems_pages != 0 || n > RefTextMax) return store_text(text, n);
    return text_ref(text, n);
}

TextRef store_key_text(const char* text, std::size_t n) {
    if (n <= RefTextMax) return text_ref(text, n);
    char* copy = pool_copy(text, n);
    if (copy == nullptr) fail_memory();
    return reinterpret_cast<TextRef>(copy);
}

const char* fetch_text(TextRef ref) {
    if (store.ems_pages != 0) return ems_fetch_text(ref);
    if (!text_in_ref(ref)) return reinterpret_cast<const char*>(ref);
    if constexpr (std::endian::native == std::endian::little) {
        // The bytes as they lie in the reference, the first lowest: in memory, the text and
        // its terminating zero (a held text has at most 7 bytes, zeros after them), in one move.
        std::uint64_t bytes = std::uint64_t(ref) >> 8;
        std::memcpy(store.fetch_buffer, &bytes, sizeof bytes);
        return store.fetch_buffer;
    }
    std::size_t n = held_length(ref);
    for (std::size_t i = 0; i < n; ++i) store.fetch_buffer[i] = char(ref >> (8 * (i + 1)));
    store.fetch_buffer[n] = '\0';
    return store.fetch_buffer;
}

const char* fetch_text(TextRef ref, std::size_t* n) {
    const char* text = fetch_text(ref);
    if (store.ems_pages != 0) {
        *n = std::strlen(text);
    } else if (text_in_ref(ref)) {
        *n = held_length(ref);
    } else if (has_length_before(text)) {
        std::uint16_t len;
        std::memcpy(&len, text - LengthBytes, LengthBytes);
        *n = len;
    } else {
        *n = std::strlen(text);
    }
    return text;
}

bool texts_in_place() { return store.ems_pages == 0; }
