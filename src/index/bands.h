// The bands of a log: their numbers, the words a log names them by, the
// extensions of their check-list files, and how the logs of today's loggers
// name them (frequencies, Cabrillo's and ADIF's words). Adding a band is a
// row here: the reader, the front ends and the writers all read this table.
#pragma once

#include <cstdint>

inline constexpr int BandCount = 13;  // band 0 "ALL" and the twelve bands of a log
inline constexpr int SlotCount = 27;  // slot 0 and the letters A (1) to Z (26)

struct BandInfo {
    const char* name;               // what a log's band field holds; at most 4 characters
    const char* extension;          // of the band's check-list file
    std::uint64_t low_hz, high_hz;  // its frequencies, both included
    const char* cabrillo;           // Cabrillo's word for it, beside its name above 30 MHz; "" none
    const char* adif;               // ADIF's BAND name, in capitals
};
/// Above this a Cabrillo log may name a band by the reports' own name of it (50, 430).
inline constexpr std::uint64_t CabrilloWordsAboveHz = 30000000;
/// The bands by number; band 0 collects everything under NOBAND and MULTIQSO.
inline constexpr BandInfo BandTable[BandCount] = {
    // ORDER: the band numbers of the log reader
    {"ALL", ".ALD", 0, 0, "", ""},
    {"1.9", ".16D", 1800000, 2000000, "", "160M"},
    {"3.5", ".80D", 3500000, 4000000, "", "80M"},
    {"7", ".40D", 7000000, 7300000, "", "40M"},
    {"14", ".20D", 14000000, 14350000, "", "20M"},
    {"21", ".15D", 21000000, 21450000, "", "15M"},
    {"28", ".10D", 28000000, 29700000, "", "10M"},
    {"50", ".06D", 50000000, 54000000, "", "6M"},
    {"144", ".02D", 144000000, 148000000, "", "2M"},
    {"430", ".43D", 420000000, 450000000, "432", "70CM"},
    {"1200", ".12D", 1240000000, 1300000000, "1.2G", "23CM"},
    {"2400", ".24D", 2300000000, 2450000000, "2.3G", "13CM"},
    {"5600", ".56D", 5650000000, 5925000000, "5.7G", "6CM"},
};
