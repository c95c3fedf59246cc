// The band a log's band word names, byte for byte: the fixed-column reader looks
// every line's band up here, and a JARL sheet names its bands the same way. Kept
// inline so that the reader's look-up costs no call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "index/bands.h"

namespace band_word {

inline constexpr auto NameLengths = [] {
    std::array<std::size_t, BandCount> lengths{};
    for (int b = 0; b < BandCount; ++b) lengths[b] = std::char_traits<char>::length(BandTable[b].name);
    return lengths;
}();

// A band word of at most four bytes as one number, the first byte lowest and zeros after
// the last; and a small table that finds the band from that number in one look, with no
// guess at which band a line names (they come in any order). The multiplier is searched
// for by the compiler, so that a new band never shares a place.
template <typename At>
constexpr std::uint32_t packed_word(At at, std::size_t n) {
    std::uint32_t p = 0;
    for (std::size_t i = 0; i < 4; ++i) p |= std::uint32_t(i < n ? at(i) : 0) << (8 * i);
    return p;
}
inline constexpr int PlaceBits = 6;
constexpr std::uint32_t place(std::uint32_t packed, std::uint32_t multiplier) {
    return (packed * multiplier) >> (32 - PlaceBits);
}
struct Places {
    std::uint32_t multiplier;
    std::array<std::uint32_t, BandCount> packed;
    std::array<std::int8_t, 1 << PlaceBits> band;  // 0: no band's place
};
inline constexpr Places Table = [] {
    Places t{};
    for (int b = 0; b < BandCount; ++b)
        t.packed[b] = packed_word(
            [b](std::size_t i) { return static_cast<unsigned char>(BandTable[b].name[i]); }, NameLengths[b]);
    for (std::uint32_t m = 0x9E3779B1u;; m += 2) {
        t.band.fill(0);
        bool apart = true;
        for (int b = 1; b < BandCount && apart; ++b) {  // "ALL" is never a log's band
            std::int8_t& at = t.band[place(t.packed[b], m)];
            apart = at == 0;
            at = std::int8_t(b);
        }
        if (apart) {
            t.multiplier = m;
            return t;
        }
    }
}();
static_assert(
    [] {
        for (int b = 0; b < BandCount; ++b)
            if (NameLengths[b] == 0 || NameLengths[b] > 4) return false;
        return true;
    }(),
    "every band's name has one to four characters");

}  // namespace band_word

/// The band (1 to 12) that a band word names, byte for byte; 0 when it names none.
inline int band_from_word(const char* word, std::size_t n) {
    using namespace band_word;
    if (n == 0 || n > 4) return 0;
    std::uint32_t p = packed_word([word](std::size_t i) { return static_cast<unsigned char>(word[i]); }, n);
    int b = Table.band[place(p, Table.multiplier)];
    // The length too: a word with a NUL in it packs as the shorter one before the NUL.
    return b != 0 && Table.packed[b] == p && NameLengths[b] == n ? b : 0;
}
