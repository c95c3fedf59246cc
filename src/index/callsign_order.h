// The orders of callsign keys: by text from the left, by text from the right
// (CALLRIGHT), or by call area, prefix and suffix (NOASCII). Characters count
// as signed 8-bit values and the ranks are signed 16-bit, wrapping as they go;
// two ranks compare by their whole difference, so every order is a total
// preorder.
#pragma once

#include <cstddef>
#include <cstdint>

/// Negative when `a` comes before `b`, 0 when the order counts them equal, positive
/// after. A null key (a remark line) comes before every callsign. Under NOASCII the
/// difference of the ranks, kept within -32767..32767.
std::int16_t compare_calls(const char* a, const char* b);
/// The text orders of compare_calls with both lengths known: from the last character
/// towards the first when `from_right`, else from the first; -1, 0 or +1.
std::int16_t compare_texts(const char* a, std::size_t na, const char* b, std::size_t nb, bool from_right);
/// The rank of a callsign's prefix and call area (characters 0 to 2).
std::int16_t prefix_rank(const char* s);
/// The rank of a callsign's suffix (characters 3 to 5).
std::int16_t suffix_rank(const char* s);

/// The NOASCII order's view of a callsign: its prefix and suffix ranks packed as
/// (prefix + 32768) << 16 | (suffix + 32768). Classes compare as the callsigns do under
/// NOASCII: two are equal exactly when their classes are equal, and one comes first
/// exactly when its class is smaller.
std::uint32_t noascii_class(const char* s);
/// The same for a key's callsign (not a remark line's 0), read from the key itself when it
/// holds it.
std::uint32_t key_noascii_class(std::uintptr_t key);
/// The first eight characters of a callsign in the text order (from the right-hand end
/// when `from_right`), packed so that unsigned comparison never contradicts the order:
/// a smaller prefix means an earlier callsign; equal prefixes decide nothing.
/// `whole`, when given, is set when the prefix stands for the callsign itself (fewer than
/// eight characters, none of them 0x80): two such callsigns with equal prefixes are equal.
std::uint64_t text_order_prefix(const char* s, bool from_right, bool* whole = nullptr);
/// The same for a key's callsign (0: a remark line), read from the key itself when it
/// holds it.
std::uint64_t key_order_prefix(std::uintptr_t key, bool from_right, bool* whole = nullptr);
