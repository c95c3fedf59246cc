// Callsign orders. The ranks are exactly the 16-bit arithmetic of the
// original program: a suffix of lower-case letters runs past 32767 and turns
// negative. Two ranks are compared by their difference taken without that
// wrap, so that the NOASCII order is always an order: a wrapped difference
// put AA before ZZZ before zzz before AA, and the same stations came out in an
// order that depended on the order of the log. Callers use only the sign.
#include "index/callsign_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "index/index_state.h"
#include "store/text_store.h"

// The byte as a signed 8-bit value, whatever the host's char: 0x80-0xFF count as -128 to -1.
static std::int16_t ch(char c) { return std::int8_t(static_cast<unsigned char>(c)); }

// Exact mod 2^16 since C++20.
static std::int16_t wrap16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// The first `n` characters of `s`; positions past its terminating zero read as 0.
static void first_chars(const char* s, std::int16_t* c, int n) {
    bool ended = false;
    for (int i = 0; i < n; ++i) {
        ended = ended || s[i] == '\0';
        c[i] = ended ? 0 : ch(s[i]);
    }
}

// The ranks of a callsign from its first characters, c[i] 0 past its end.
static std::int16_t prefix_rank_of(const std::int16_t* c) {
    std::int16_t d = std::int16_t((c[2] - 39) % 10);  // areas 1..9 then 0; truncating, as the original
    std::int16_t base = wrap16(1000 * d + c[1] - 65);
    if (c[0] == 'J') return base;
    if (c[0] == '8') return wrap16(base + 800);
    if (c[1] == 'J') return wrap16(base + 700);
    return wrap16(c[1] + 10 * d + 25);
}

static std::int16_t suffix_rank_of(const std::int16_t* c) {
    std::int32_t v3 = c[3] - 64, v4 = c[4] - 64, v5 = c[5] - 64;
    if (c[5] == 0) return wrap16(26 * v3 + v4);  // a two-letter suffix: five characters (or fewer)
    return wrap16(676 * v3 + 26 * v4 + v5);
}

std::int16_t prefix_rank(const char* s) {
    std::int16_t c[3];
    first_chars(s, c, 3);
    return prefix_rank_of(c);
}

std::int16_t suffix_rank(const char* s) {
    std::int16_t c[6];
    first_chars(s, c, 6);
    return suffix_rank_of(c);
}

std::int16_t compare_texts(const char* a, std::size_t na, const char* b, std::size_t nb, bool from_right) {
    std::size_t n = na < nb ? na : nb;
    for (std::size_t k = 0; k < n; ++k) {
        std::int16_t x = ch(a[from_right ? na - 1 - k : k]), y = ch(b[from_right ? nb - 1 - k : k]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (na < nb) return -1;  // a is a tail (from the right) or a beginning (from the left) of b
    return na > nb ? 1 : 0;
}

std::int16_t compare_calls(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    if (index_option(opt::NOASCII)) {
        std::int32_t r = std::int32_t(prefix_rank(a)) - prefix_rank(b);
        if (r == 0) r = std::int32_t(suffix_rank(a)) - suffix_rank(b);
        return std::int16_t(std::clamp(r, -32767, 32767));  // the sign of the whole difference
    }
    return compare_texts(a, std::strlen(a), b, std::strlen(b), index_option(opt::CALLRIGHT));
}

static std::uint32_t class_of(const std::int16_t* c) {
    return std::uint32_t(prefix_rank_of(c) + 32768) << 16 | std::uint32_t(suffix_rank_of(c) + 32768);
}

std::uint32_t noascii_class(const char* s) {
    std::int16_t c[6];
    first_chars(s, c, 6);
    return class_of(c);
}

std::uint32_t key_noascii_class(TextRef key) {
    if (!text_in_ref(key)) return noascii_class(reinterpret_cast<const char*>(key));
    // The held bytes, the first lowest, zeros after the last: every line of a NOASCII log
    // comes here, so the ranks are worked out from them where they are, with no copy.
    std::uint64_t b = std::uint64_t(key) >> 8;
    auto at = [b](int i) { return std::int16_t(std::int8_t(std::uint8_t(b >> (8 * i)))); };
    std::int16_t c[6] = {at(0), at(1), at(2), at(3), at(4), at(5)};
    return class_of(c);
}

// Each character as its signed value plus 128, so 0x80 maps to 0 and 0x7F to 255; the end
// of the text pads with 0, which never sorts a longer text before its own beginning.
// `at(i)` is the text's byte i of n.
template <typename At>
static std::uint64_t order_prefix(std::size_t n, At at, bool from_right, bool* whole) {
    bool exact = true;
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        std::uint64_t c = 0;
        if (i < n) c = at(from_right ? n - 1 - i : i) ^ 0x80u;
        exact = exact && (i >= n || c != 0);
        p = p << 8 | c;
    }
    if (whole != nullptr) *whole = exact && n < 8;
    return p;
}

std::uint64_t text_order_prefix(const char* s, bool from_right, bool* whole) {
    if (s == nullptr) {
        if (whole != nullptr) *whole = false;
        return 0;
    }
    auto at = [s](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(s[i])); };
    return order_prefix(std::strlen(s), at, from_right, whole);
}

std::uint64_t key_order_prefix(TextRef key, bool from_right, bool* whole) {
    if (key != 0 && !text_in_ref(key) && !from_right) {
        // A key that points to its callsign has eight characters at least (a shorter one
        // is held in the key), so its prefix is its first eight, never the whole callsign.
        std::uint64_t p;
        std::memcpy(&p, reinterpret_cast<const char*>(key), sizeof p);
        if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
        if (whole != nullptr) *whole = false;
        return p ^ 0x8080808080808080u;
    }
    if (!text_in_ref(key)) return text_order_prefix(reinterpret_cast<const char*>(key), from_right, whole);
    auto at = [key](std::size_t i) { return (std::uint64_t(key) >> (8 * (i + 1))) & 0xFF; };
    return order_prefix(held_length(key), at, from_right, whole);
}
