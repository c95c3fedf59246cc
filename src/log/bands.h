// The bands of a log: their numbers, the words a log names them by, and the
// extensions of their check-list files. Adding a band is a row here.
#pragma once

inline constexpr int BandCount = 13;  // band 0 "ALL" and the twelve bands of a log
inline constexpr int SlotCount = 27;  // slot 0 and the letters A (1) to Z (26)

struct BandInfo {
    const char* name;       // what a log's band field holds; at most 4 characters
    const char* extension;  // of the band's check-list file
};
/// The bands by number; band 0 collects everything under NOBAND and MULTIQSO.
inline constexpr BandInfo BandTable[BandCount] = {
    // ORDER: the band numbers of the log reader
    {"ALL", ".ALD"},  {"1.9", ".16D"},  {"3.5", ".80D"},  {"7", ".40D"},   {"14", ".20D"},
    {"21", ".15D"},   {"28", ".10D"},   {"50", ".06D"},   {"144", ".02D"}, {"430", ".43D"},
    {"1200", ".12D"}, {"2400", ".24D"}, {"5600", ".56D"},
};
