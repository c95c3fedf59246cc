// The band table is the one list of the bands: every front end files each band
// where the table says, and the manual page, the README and the tests' lists of
// reports follow it. CI runs these tests again on a copy of the program with a
// band row added (.ci/band-row), so that a front end with a list of its own fails.
#include "index/bands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"

namespace {

// A frequency inside band b, in Hz: its lowest, so that no band's range is passed.
std::uint64_t inside(int b) { return BandTable[b].low_hz; }

// Hz as a decimal number of `unit` Hz (kHz, MHz), exact.
std::string in_units(std::uint64_t hz, std::uint64_t unit) {
    std::string s = std::to_string(hz / unit);
    std::uint64_t rest = hz % unit;
    if (rest == 0) return s;
    std::string frac = std::to_string(unit + rest).substr(1);
    while (frac.back() == '0') frac.pop_back();
    return s + "." + frac;
}

// Converts `log` and gives the band word of each line, in order.
std::vector<std::string> converted_bands(const std::string& log) {
    std::string dir = make_work_dir();
    write_file(dir + "/in", log);
    RunSpec job = spec_for(dir, "torvak-import", {});
    job.stdin_path = dir + "/in";
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> bands;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find("\r\n", at);
        std::string line = r.out.substr(at, end - at);
        bands.push_back(line.substr(58, line.find(' ', 58) - 58));
        at = end + 2;
    }
    return bands;
}

TEST(BandTable, EveryFrontEndFilesEachBandWhereTheTableSays) {
    std::string cabrillo = "START-OF-LOG: 3.0\n", adif = "<EOH>\n", jarl = "<LOGSHEET TYPE=X>\n";
    std::vector<std::string> cabrillo_want, adif_want, jarl_want;
    auto qso = [](const std::string& freq) {
        return "QSO: " + freq + " CW 2026-12-20 2102 QA1ZZZ 599 10M QA2ABC 599 20M\n";
    };
    auto record = [](const std::string& field, const std::string& value) {
        return "<CALL:6>QA2ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<" + field + ":" +
               std::to_string(value.size()) + ">" + value + "<EOR>\n";
    };
    auto jarl_line = [](const std::string& band) {
        return "2026-12-20 21:02 " + band + " CW QA2ABC 599 10M 599 20M - 1\n";
    };
    for (int b = 1; b < BandCount; ++b) {
        const BandInfo& band = BandTable[b];
        SCOPED_TRACE(band.name);
        cabrillo += qso(in_units(inside(b), 1000));
        cabrillo_want.push_back(band.name);
        if (band.cabrillo[0] != '\0') {
            cabrillo += qso(band.cabrillo);
            cabrillo_want.push_back(band.name);
        }
        if (band.low_hz > CabrilloWordsAboveHz) {
            cabrillo += qso(band.name);
            cabrillo_want.push_back(band.name);
        }
        adif += record("BAND", band.adif) + record("FREQ", in_units(inside(b), 1000000));
        adif_want.insert(adif_want.end(), {band.name, band.name});
        jarl += jarl_line(band.name) + jarl_line(in_units(inside(b), 1000000));
        jarl_want.insert(jarl_want.end(), {band.name, band.name});
    }
    EXPECT_EQ(converted_bands(cabrillo), cabrillo_want);
    EXPECT_EQ(converted_bands(adif), adif_want);
    EXPECT_EQ(converted_bands(jarl + "</LOGSHEET>\n"), jarl_want);
}

TEST(BandTable, ReportsOfEveryBandAreWhereTheTableNamesThem) {
    std::string log;
    for (int b = 1; b < BandCount; ++b) log += narrow_line("QA1ABC", BandTable[b].name);
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunResult r = run_on_log(dir, "torvak", {"log"});
    EXPECT_EQ(r.status, 0);
    for (int b = 1; b < BandCount; ++b) {
        SCOPED_TRACE(BandTable[b].name);
        std::string sheet = read_file(dir + "/LOG" + BandTable[b].extension);
        EXPECT_NE(sheet.find(std::string("Band: ") + BandTable[b].name + " MHz"), std::string::npos) << sheet;
    }
    EXPECT_EQ(report_extensions().size(), std::size_t(BandCount) + 1);  // with the multi-band list's
}

// The documents list the bands as the table has them, in its order.
TEST(BandTable, TheManualPageAndTheReadmeListItsBands) {
    std::string man = read_file(std::string(TORVAK_SOURCE_DIR) + "/doc/torvak.1");
    std::string readme = read_file(std::string(TORVAK_SOURCE_DIR) + "/README.md");
    std::string files = ".IR LOG ", words, readme_words;
    for (int b = 1; b < BandCount; ++b) {
        files += std::string(b > 1 ? " \", \" " : "") + BandTable[b].extension;
        words += std::string(b > 1 ? ", " : "") + BandTable[b].name;
        readme_words += std::string(b > 1 ? ", " : "") + "`" + BandTable[b].name + "`";
    }
    EXPECT_NE(man.find(files + "\n"), std::string::npos) << files;
    // Text may wrap at any blank: compare with the line ends made blanks.
    for (std::string* doc : {&man, &readme})
        for (char& c : *doc)
            if (c == '\n') c = ' ';
    EXPECT_NE(man.find("(" + words + ")"), std::string::npos) << words;
    EXPECT_NE(readme.find("(" + readme_words + ")"), std::string::npos) << readme_words;
}

}  // namespace
