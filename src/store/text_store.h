// The text store: each text a report will print (a log line, a callsign) is
// stored once while the log is read and fetched back while the report is
// written. It lives in the pool, or in expanded memory when the run has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// A stored text: a host address in conventional memory, an area offset in expanded memory;
/// or, for a short text that is only ever fetched back, the text itself (store_shown_text).
using TextRef = std::uintptr_t;

/// Stores `text` and returns its reference. Never refuses: a text that cannot be
/// stored ends the run (out of memory, or expanded memory full).
TextRef store_text(const char* text);
/// The same for the n bytes at `text` (a text the reader has measured already, as it stands
/// in its line: the copy gets a terminating zero of its own).
TextRef store_text(const char* text, std::size_t n);
/// The same for a text that is only ever fetched back (a callsign of a check list): in
/// conventional memory, one of up to 7 bytes is held in the reference itself, taking no
/// memory and no trip to memory; a longer one is pooled, and its address may serve as a key.
TextRef store_shown_text(const char* text, std::size_t n);
/// Whether a reference of texts held in place holds its text itself: there is then no text
/// to ask memory for.
inline bool text_in_ref(TextRef ref) { return (ref & 1) != 0; }
/// The length of a text its reference holds.
inline std::size_t held_length(TextRef ref) { return (ref >> 1) & 7; }
/// A callsign kept as a key (CALLORDER): held in the reference itself when it has at most 7
/// bytes, otherwise pooled, the reference its address. Keys are read where they lie, so
/// they never go to expanded memory. Never refuses: a key that cannot be stored ends the run.
TextRef store_key_text(const char* text, std::size_t n);
/// Room for the text of a key that holds it: 7 bytes and the terminating zero.
struct KeyRoom {
    char text[8];
};
/// The text of a key: where it lies, or, for a key that holds its text, a copy in `room`.
inline const char* key_text(TextRef key, KeyRoom* room) {
    if (!text_in_ref(key)) return reinterpret_cast<const char*>(key);
    for (int i = 0; i < 7; ++i) room->text[i] = char(std::uint64_t(key) >> (8 * (i + 1)));  // zeros after it
    room->text[7] = '\0';
    return room->text;
}
/// The same, and its length in `n`. A copy just made is slow to measure again (the
/// processor cannot hand a wide read the bytes it has just written one by one), and a key
/// that holds its text knows its length.
inline const char* key_text(TextRef key, KeyRoom* room, std::size_t* n) {
    const char* text = key_text(key, room);
    *n = text_in_ref(key) ? held_length(key) : std::strlen(text);
    return text;
}
/// For keys that hold their texts: a number for each that orders them as strcmp orders
/// their texts (the bytes, the first highest, zeros after the last), so that two such keys
/// compare with no copy of either text.
inline std::uint64_t held_key_rank(TextRef key) { return __builtin_bswap64(std::uint64_t(key) >> 8); }
/// Whether two keys (neither a remark line's 0) are the same callsign. A key holds its
/// text exactly when it has at most 7 bytes, so a key that holds one is never the same as
/// one that points to one.
inline bool same_key_text(TextRef a, TextRef b) {
    if (text_in_ref(a) || text_in_ref(b)) return a == b;
    return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}
/// The text stored under `ref`. Read only; valid until the next fetch_text.
const char* fetch_text(TextRef ref);
/// The same, and its length in `n` (see key_text).
const char* fetch_text(TextRef ref, std::size_t* n);
/// True when the texts are held in conventional memory, where a reference is the address
/// of its text: the text can then be read (or asked for) where it lies, and serve as a key.
bool texts_in_place();
