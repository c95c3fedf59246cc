// The station a callsign with a "/" names: its base call, the longest part that
// holds a digit and a letter and ends in a letter (VP2V/W1XYZ is W1XYZ, F/DL1ABC
// is DL1ABC), in every format and every mode; the base gives the letter, the key
// and the repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "log/formats/contact.h"

namespace {

struct BaseCase {
    const char* word;
    const char* base;  // "" where no rule finds one
};
const BaseCase BaseCases[] = {
    {"KH6/OH2BH", "OH2BH"},
    {"JD1/JA1ABC", "JA1ABC"},
    {"VP2V/W1XYZ", "W1XYZ"},
    {"F/DL1ABC", "DL1ABC"},
    {"EA8/DL1ABC/P", "DL1ABC"},
    {"JA1ABC/1", "JA1ABC"},
    {"JA1ABC/QRP", "JA1ABC"},
    {"W1ABC/KH6", "W1ABC"},
    {"VP2E/W1AW", "VP2E"},
    {"W11/W", "W"},
    {"QA1ABC", "QA1ABC"},
    {"BV400", "BV400"},
    {"KH6/7", ""},
    {"/QA1ABC", ""},
    {"4X/W1ABC", "W1ABC"},
    {"DL/G4ABC/MM", "G4ABC"},
};

TEST(BaseCall, IsTheLongestPartThatHoldsACall) {
    for (const BaseCase& c : BaseCases) {
        SCOPED_TRACE(c.word);
        std::string w = c.word;
        std::size_t from = 99, len = 99;
        bool found = call_base(w.data(), w.size(), &from, &len);
        EXPECT_EQ(found, *c.base != '\0');
        if (found)
            EXPECT_EQ(w.substr(from, len), c.base);
        else
            EXPECT_EQ(from, 0u);
    }
}

// The same contacts in each format: DX stations behind the same prefix are no repeats of
// each other; behind a prefix and without it they are.
const char* const Words[] = {"VP2V/W1XYZ", "VP2V/K2ABC", "F/DL1ABC", "F/G4ABC",
                             "KH6/OH2BH",  "OH2BH",      "W1XYZ"};

std::string in_fixed_columns(bool base_only) {
    std::string log;
    int minute = 0;
    for (const char* w : Words) {
        std::string call = w;
        if (base_only)
            for (const BaseCase& c : BaseCases)
                if (call == c.word) call = c.base;
        if (call == "VP2V/K2ABC") call = base_only ? "K2ABC" : call;
        if (call == "F/G4ABC") call = base_only ? "G4ABC" : call;
        log += converted_line(4, 27, 900 + minute++, call, "7", "CW 599 10M 599 13");
    }
    return log;
}

std::string in_format(const std::string& format) {
    std::string log = format == "cabrillo" ? "START-OF-LOG: 3.0\n"
                      : format == "adif"   ? "<EOH>\n"
                                           : "<LOGSHEET TYPE=X>\n";
    int minute = 0;
    for (const char* w : Words) {
        std::string call = w, time = std::to_string(900 + minute++);
        time = std::string(4 - time.size(), '0') + time;
        if (format == "cabrillo")
            log += "QSO: 7020 CW 2025-04-27 " + time + " JA1ZLO 599 10M " + call + " 599 13\n";
        else if (format == "adif")
            log += "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>20250427<TIME_ON:4>" +
                   time +
                   "<BAND:3>40m<MODE:2>CW<RST_SENT:3>599<STX_STRING:3>10M<RST_RCVD:3>599<SRX:2>13<EOR>\n";
        else
            log += "2025-04-27 " + time.substr(0, 2) + ":" + time.substr(2) + " 7 CW " + call +
                   " 599 10M 599 13\n";
    }
    return format == "jarl" ? log + "</LOGSHEET>\n" : log;
}

TEST(BaseCall, FilesEveryFormatUnderTheBaseInEveryMode) {
    std::string fixed = in_fixed_columns(false);
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        std::string want = run_log(fixed, program, false);
        for (const char* format : {"cabrillo", "adif", "jarl"}) {
            SCOPED_TRACE(format);
            EXPECT_EQ(run_log(in_format(format), program, false), want);
        }
    }
    // Without the "/" parts shown, the lists are those of the base calls alone.
    for (const char* program : {"torvak", "fenro"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(run_log(fixed, program, false), run_log(in_fixed_columns(true), program, false));
    }
    // The repeats are the stations worked twice: OH2BH and W1XYZ, no VP2V/ or F/ station.
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", fixed);
    RunResult r = run_on_log(dir, "meskar", {"log"});
    EXPECT_EQ(r.err, "meskar (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nmeskar" + sjis(": 重複コールサイン: ") +
                         "OH2BH\n\nmeskar" + sjis(": 重複コールサイン: ") + "W1XYZ\n" +
                         "\nWriting LOG.40D ...   7 MHz:   7\n");
    std::string sheet = read_file(dir + "/LOG.40D");
    EXPECT_NE(sheet.find("VP2V/W1XYZ"), std::string::npos) << sheet;    // PORTABLE: the word as logged
    EXPECT_LT(sheet.find("F/DL1ABC"), sheet.find("F/G4ABC")) << sheet;  // under C, then Z... by the base
}

}  // namespace
