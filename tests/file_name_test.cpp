#include "dos/file_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "harness.h"

namespace {

std::string resolved(const std::string& name, const char* typed = nullptr, bool last_as_spelled = false) {
    char out[4200];
    EXPECT_TRUE(dos_resolve(name.c_str(), typed, last_as_spelled, out, sizeof out));
    return out;
}

// Upper-casing leaves a Shift-JIS character whole: テスト is 83 65 83 58 83 67, and its
// trail bytes 0x65 and 0x67 are "e" and "g" in ASCII. A UTF-8 name is upper-cased as before.
TEST(FileNames, UpperCasingLeavesShiftJisCharactersWhole) {
    const std::pair<std::string, std::string> cases[] = {
        {"cq2026.txt", "CQ2026.TXT"},
        {"\x83\x65\x83\x58\x83\x67.txt", "\x83\x65\x83\x58\x83\x67.TXT"},  // テスト.txt in Shift-JIS
        {"\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.TXT"},  // in UTF-8
        {"log\x82\x60"
         "a",
         "LOG\x82\x60"
         "A"},                           // Ａ, then a letter
        {"\xb6\xc5log", "\xb6\xc5LOG"},  // half-width kana: one byte each, no lead
        {"\xe0"
         "a",
         "\xe0"
         "a"},                                       // a lead byte and its trail
        {"a\x81", "A\x81"},                          // a lead byte last: nothing after it to keep
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"},  // été in UTF-8: only ASCII changes
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        std::string got(name.size(), '?');
        dos_upper_name(got.data(), name.data(), name.size());
        EXPECT_EQ(got, want);
    }
}

// A log named in Shift-JIS is found ignoring case with the same folding, and its reports
// keep its name's characters.
TEST(FileNames, AShiftJisLogNameRoundTrips) {
    const std::string test = "\x83\x65\x83\x58\x83\x67";  // テスト
    std::string dir = make_work_dir();
    write_file(dir + "/" + test + ".txt", narrow_line("QA1ABC", "7"));
    write_file(dir + "/\x83\x45\x83\x58\x83\x47.txt", narrow_line("QB1XYZ", "7"));  // ウスグ: not the log
    RunResult r = run_on_log(dir, "veb", {test});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/" + test + ".ALD"), crlf(narrow_line("QA1ABC", "7")));
    EXPECT_FALSE(file_exists(dir + "/\x83\x45\x83\x58\x83\x47.ALD"));
    EXPECT_NE(r.err.find("Reading " + test + ".TXT\n"), std::string::npos) << r.err;
}

TEST(FileNames, EachComponentMatchesIgnoringCaseExactFirstElseFirstInByteOrder) {
    std::string d = make_work_dir();
    mkdir((d + "/Old.Dir").c_str(), 0777);
    write_file(d + "/Old.Dir/log.txt", "");
    write_file(d + "/cq.txt", "");
    write_file(d + "/CQ.TXT", "");  // exact match wins
    write_file(d + "/lOg.TxT", "");
    write_file(d + "/Log.txt", "");  // "L" sorts before "l"
    const std::pair<std::string, std::string> cases[] = {
        {"/OLD.DIR/LOG.TXT", "/Old.Dir/log.txt"},
        {"/CQ.TXT", "/CQ.TXT"},
        {"/cq.txt", "/cq.txt"},
        {"/Cq.Txt", "/CQ.TXT"},
        {"/LOG.TXT", "/Log.txt"},
        {"/OLD.DIR/LOG.40D", "/Old.Dir/LOG.40D"},  // a new file keeps its spelling
        {"/NONE/LOG.TXT", "/NONE/LOG.TXT"},
        {"/OLD.DIR/../CQ.TXT", "/Old.Dir/../CQ.TXT"},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolved(d + name), d + want);
    }
}

// What the user typed wins over a look-alike someone else made; the program's spelling
// comes next, then any case. A report's own name is never taken as typed.
TEST(FileNames, TheSpellingTypedComesFirstAtEveryComponent) {
    std::string d = make_work_dir();
    for (const char* folder : {"/contest", "/CONTEST", "/Contest", "/only"})
        mkdir((d + folder).c_str(), 0777);
    for (const char* file : {"/contest/cq2026.txt", "/CONTEST/CQ2026.TXT", "/Contest/cq2026.TXT",
                             "/only/Cq2026.Txt", "/contest/CQ2026.ALD", "/contest/cq2026.ald"})
        write_file(d + file, "");
    struct Case {
        const char* typed;
        bool report;
        const char* want;
    };
    const Case cases[] = {
        {"/contest/cq2026.txt", false, "/contest/cq2026.txt"},
        {"/Contest/cq2026.TXT", false, "/Contest/cq2026.TXT"},
        {"/CONTEST/cq2026.txt", false, "/CONTEST/CQ2026.TXT"},  // typed folder; no typed file: the upper case
        {"/contest/Cq2026.txt", false, "/contest/cq2026.txt"},  // neither: the only match ignoring case
        {"/cOnTeSt/cq2026.txt", false, "/CONTEST/CQ2026.TXT"},  // no folder as typed: the upper case
        {"/only/cq2026.TXT", false, "/only/Cq2026.Txt"},
        {"/contest/cq2026.ald", true, "/contest/CQ2026.ALD"},  // a report: its name as the program spells it
        {"/only/cq2026.ald", true, "/only/CQ2026.ALD"},        // created under that name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string typed = d + c.typed, spelled = typed;
        for (std::size_t i = d.size(); i < spelled.size(); ++i) spelled[i] = ascii_upper(spelled[i]);
        EXPECT_EQ(resolved(spelled, typed.c_str(), c.report), d + c.want);
    }
}

TEST(FileNames, ProgramNameIsTheLastComponentCutAtItsLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/meskar", "meskar"}, {"MESKAR.EXE", "MESKAR"},
        {"./veb.v2.exe", "veb.v2"},          {"fenro", "fenro"},
        {"dir.d/torvak", "torvak"},          {"", ""},
    };
    for (auto [path, want] : cases) {
        char out[64];
        ASSERT_TRUE(dos_program_name(path, out, sizeof out));
        EXPECT_STREQ(out, want);
    }
}

}  // namespace
