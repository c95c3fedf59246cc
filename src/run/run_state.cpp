#include "run/run_state.h"

RunState run;

const BandInfo BandTable[BandCount] = {
    // ORDER: the band numbers of the log reader
    {"ALL", ".ALD"},  {"1.9", ".16D"},  {"3.5", ".80D"},  {"7", ".40D"},   {"14", ".20D"},
    {"21", ".15D"},   {"28", ".10D"},   {"50", ".06D"},   {"144", ".02D"}, {"430", ".43D"},
    {"1200", ".12D"}, {"2400", ".24D"}, {"5600", ".56D"},
};
