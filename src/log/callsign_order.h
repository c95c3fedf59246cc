// The orders of callsign keys: by text from the left, by text from the right
// (CALLRIGHT), or by call area, prefix and suffix (NOASCII). Characters count
// as signed 8-bit values and the ranks are signed 16-bit, wrapping as they go.
#pragma once

#include <cstdint>

/// Negative when `a` comes before `b`, 0 when the order counts them equal, positive
/// after. A null key (a remark line) comes before every callsign.
std::int16_t compare_calls(const char* a, const char* b);
/// The rank of a callsign's prefix and call area (characters 0 to 2).
std::int16_t prefix_rank(const char* s);
/// The rank of a callsign's suffix (characters 3 to 5).
std::int16_t suffix_rank(const char* s);
