// The reports through the built program, whole files compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/text_stream.h"
#include "harness.h"
#include "index/index_internal.h"
#include "index/index_state.h"
#include "index/station_index.h"
#include "report/check_list.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/store_state.h"
#include "store/text_store.h"

namespace {

// A node of a tree built by hand, as the index would file it.
IndexNode* new_index_node(std::uintptr_t key, std::uintptr_t value) {
    auto* node = static_cast<IndexNode*>(pool_alloc(sizeof(IndexNode)));
    if (node == nullptr) std::abort();
    *node = {key, value, nullptr, nullptr};
    return node;
}

// The sign is dropped, so an indent of -13 gives 13 spaces, as printf pads an empty string for a
// negative width. The tables below can therefore keep their negative indents as they are.
std::string spaces(long n) { return std::string(std::size_t(std::labs(n)), ' '); }

// Ten stations in letter group A and two in K on 7 MHz, in time order.
std::string seven_mhz_log() {
    // The group is the last letter of the call: QA1ABK and QE3XCK go under K although they start
    // like the others.
    const char* calls[] = {"QA1AAA", "QA2BBA", "QA3CCA", "QB1DDA", "QB2EEA", "QC1FFA",
                           "QC2GGA", "QC3HHA", "QD1IIA", "QD2JJA", "QA1ABK", "QE3XCK"};
    std::string log;
    int minute = 0;
    // The last number rises from 800 to 811, so a sheet in time order lists the calls as the array
    // does.
    for (const char* c : calls) log += narrow_line(c, "7", 1, 12, 20, 800 + minute++);
    return log;
}

// With no Num or Len given, a row holds eight cells of eight columns, so the ten calls of group A
// break after QC3HHA and the second row starts under the first call, behind four spaces.
TEST(CheckList, PlainSheetOfTheSevenMegahertzBand) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", seven_mhz_log());
    RunResult r = run_on_log(dir, "torvak", {"log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.40D ...   7 MHz:  12\n");
    EXPECT_EQ(read_file(dir + "/LOG.40D"),
              crlf(spaces(15) +
                   "---  Check List  Band: 7 MHz  ---\n"
                   "\n"
                   "[A] QA1AAA  QA2BBA  QA3CCA  QB1DDA  QB2EEA  QC1FFA  QC2GGA  QC3HHA\n"
                   "    QD1IIA  QD2JJA\n"
                   "\n"
                   "[K] QA1ABK  QE3XCK\n"
                   "\n" +
                   spaces(21) + "---  Stations: 12 ---\n"));
}

// The same log as above, but with cells ten columns wide: a six-letter call is followed by four
// spaces. The two-byte letter with its colon and space fills the four columns that the margin of a
// continued row has.
TEST(CheckList, DupeSheetOfTheSevenMegahertzBand) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", seven_mhz_log());
    RunResult r = run_on_log(dir, "meskar", {"log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "meskar (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.40D ...   7 MHz:  12\n");
    EXPECT_EQ(read_file(dir + "/LOG.40D"),
              crlf(spaces(13) + ">>>>>>  DupeCheckSheet  File :      LOG.40D  <<<<<<\n\n\n" + sjis("Ａ") +
                   ": QA1AAA    QA2BBA    QA3CCA    QB1DDA    QB2EEA    QC1FFA    QC2GGA    QC3HHA\n"
                   "    QD1IIA    QD2JJA\n"
                   "\n" +
                   sjis("Ｋ") +
                   ": QA1ABK    QE3XCK\n"
                   "\n" +
                   spaces(17) + ">>>>>>      Stations  =    12      <<<<<<\n"));
}

// Splits at CR LF only. A lone LF stays inside its line and text after the last CR LF is dropped,
// so callers that take front() or back() need a file with at least one complete line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// A line of spaces alone, or an empty one, gives npos, which matches no expected indent.
std::size_t leading_spaces(const std::string& line) { return line.find_first_not_of(' '); }

TEST(CheckList, DupeSheetIndentsFollowNum) {
    // Indents for Num 1 to 12, negative where the sheet is narrower than its heading. The values
    // fit 9 * Num / 2 - 23, rounding the half down: Num 8 gives 36 - 23 = 13, and Num 1 gives 4 -
    // 23 = -19, seen as 19 spaces. Each footing indent is the heading indent of the next Num, so
    // Num 8 has 17.
    const long heading[] = {-19, -14, -10, -5, -1, 4, 8, 13, 17, 22, 26, 31};
    const long footing[] = {-14, -10, -5, -1, 4, 8, 13, 17, 22, 26, 31, 35};
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", seven_mhz_log());
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        // Each run writes the same LOG.40D again, so a failed one has to stop the test here, or
        // the sheet of the previous Num would be measured.
        ASSERT_EQ(run_on_log(dir, "meskar", {"log", std::to_string(n)}).status, 0);
        std::vector<std::string> lines = lines_of(read_file(dir + "/LOG.40D"));
        EXPECT_EQ(leading_spaces(lines.front()), std::size_t(std::labs(heading[n - 1])));
        EXPECT_EQ(leading_spaces(lines.back()), std::size_t(std::labs(footing[n - 1])));
    }
}

TEST(CheckList, PlainIndentsFollowNumAndLen) {
    struct Case {
        int n, l;
        long band0, band, footing;
    };
    // The band headings fit Num * Len / 2 - 17, rounding down: 8 by 8 gives 32 - 17 = 15, 7 by 9
    // gives 31 - 17 = 14, and 1 by 8 gives 4 - 17 = -13. The heading without a band is indented by
    // 7 more and the footing by 6 more, signs included.
    const Case cases[] = {{8, 8, 22, 15, 21}, {8, 10, 30, 23, 29}, {7, 9, 21, 14, 20}, {1, 8, -6, -13, -7}};
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", seven_mhz_log());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.l));
        std::string n = std::to_string(c.n), l = std::to_string(c.l);
        ASSERT_EQ(run_on_log(dir, "torvak", {"log", n, l}).status, 0);
        std::vector<std::string> lines = lines_of(read_file(dir + "/LOG.40D"));
        EXPECT_EQ(lines.front(), spaces(c.band) + "---  Check List  Band: 7 MHz  ---");
        EXPECT_EQ(lines.back(), spaces(c.footing) + "---  Stations: 12 ---");
        // With -NOBAND the sheet goes to LOG.ALD and its heading names no band, so this run leaves
        // the LOG.40D checked above alone.
        ASSERT_EQ(run_on_log(dir, "torvak", {"log", n, l, "-NOBAND"}).status, 0);
        EXPECT_EQ(lines_of(read_file(dir + "/LOG.ALD")).front(), spaces(c.band0) + "---  Check List  ---");
    }
}

// One letter group laid out under various Num, Len and options.
struct GridCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> calls;  // all in group A, in time order
    std::string group;               // the sheet between heading and footing
};

TEST(CheckList, GridRowsPadsAndGroupEnds) {
    // A cell is padded by Len less the length of its text, sign dropped: QA1AA under Len 8 gets 3
    // spaces, QA1ABA/QRP gets |8 - 10| = 2, and a text of exactly Len gets none and touches the
    // next. The last cell of a row is not padded. A group that fills its last row exactly still
    // ends with a single blank line.
    const GridCase cases[] = {
        {"exactly N", {"log", "2"}, {"QA1AA", "QA1BA"}, "[A] QA1AA   QA1BA\n\n"},
        {"N + 1", {"log", "2"}, {"QA1AA", "QA1BA", "QA1CA"}, "[A] QA1AA   QA1BA\n    QA1CA\n\n"},
        {"N 1", {"log", "1"}, {"QA1AA", "QA1BA", "QA1CA"}, "[A] QA1AA\n    QA1BA\n    QA1CA\n\n"},
        {"a long text pads negatively",
         {"log", "8", "8", "-PORTABLE"},
         {"QA1ABA/QRP", "QA1AA", "QA1ABA/P"},
         "[A] QA1ABA/QRP  QA1AA   QA1ABA/P\n\n"},
        {"a text of exactly Len", {"log", "8", "5"}, {"QA1AA", "QA1BA"}, "[A] QA1AAQA1BA\n\n"},
        {"no letter groups",
         {"log", "2", "-NOLAST"},
         {"QA1AA", "QA1BK", "QA1CA"},
         "    QA1AA   QA1BK\n    QA1CA\n\n"},
        {"letter groups", {"log", "2"}, {"QA1AA", "QA1BK", "QA1CA"}, "[A] QA1AA   QA1CA\n\n[K] QA1BK\n\n"},
    };
    std::string dir = make_work_dir();
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        int minute = 0;
        // The rising minute makes the order of the calls in the case their time order, which the
        // expected rows rely on.
        for (const std::string& call : c.calls) log += narrow_line(call, "7", 1, 12, 20, minute++);
        write_file(dir + "/log.txt", log);
        ASSERT_EQ(run_on_log(dir, "torvak", c.args).status, 0);
        std::string sheet = read_file(dir + "/LOG.40D");
        // The group starts after the first blank line, which follows the heading. The search for
        // its end begins at size - 3, one byte before the file's final CR LF, and so finds the
        // line end just ahead of the footing; the blank line that closes the group stays in the
        // slice.
        std::size_t start = sheet.find("\r\n\r\n") + 4, end = sheet.rfind("\r\n", sheet.size() - 3) + 2;
        EXPECT_EQ(sheet.substr(start, end - start), crlf(c.group));
    }
}

// Unkeyed entries (a time key of 0) take a cell but do not advance the grid. They always
// sort first in a real log, so the second case is laid out on a hand-built tree.
TEST(CheckList, UnkeyedEntriesTakeACellButDoNotCount) {
    // QA1AAA is logged second, but its zero date and time give key 0, which sorts first. It is
    // written without moving the grid on, so QA2BBA still finds the row at its start and the [A]
    // label is written again; the footing counts one station.
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt",
               narrow_line("QA2BBA", "7", 1, 12, 20, 1) + narrow_line("QA1AAA", "7", 1, 0, 0, 0));
    ASSERT_EQ(run_on_log(dir, "torvak", {"log"}).status, 0);
    std::vector<std::string> lines = lines_of(read_file(dir + "/LOG.40D"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "[A] QA1AAA[A]   QA2BBA");
    EXPECT_EQ(lines[4], spaces(21) + "---  Stations: 1 ---");

    // The sheet is laid out inside this process from here on, so whatever earlier tests left in
    // the global state is cleared first. The nodes and texts are made after this, as they are kept
    // through store.
    run = RunState{};

    store = StoreState{};

    index_state = IndexState{};
    run.per_line = 2;
    run.cell_width = 8;
    IndexNode* nodes[4];
    const char* calls[] = {"QA1AA", "QA1BA", "QA1CA", "QA1DA"};
    // The keys are 100, 0, 102 and 103, so the unkeyed entry stands second.
    for (int i = 0; i < 4; ++i)
        nodes[i] = new_index_node(i == 1 ? 0 : 100u + std::uintptr_t(i), store_text(calls[i]));
    // The nodes form a chain of right links, which fixes their order whatever their keys say.
    for (int i = 0; i < 3; ++i) nodes[i]->right = nodes[i + 1];
    // Band 3 is 7 MHz. The marker in slot 0 shows that the band has entries, and slot 1 is letter
    // group A.
    index_state.roots[3][0] = &BandMarker;
    index_state.roots[3][1] = nodes[0];
    std::string base = make_work_dir() + "/OUT";
    std::strcpy(run.base_name, base.c_str());
    std::strcpy(run.typed_base, base.c_str());
    hand_out_settings();
    IndexOps fast = index_ops;
    // The replacement walk only follows right links, which is enough for the chain above. The old
    // table is saved first and put back below, so later tests in this process get the index they
    // expect.
    index_ops.walk = [](int band, int slot, IndexVisit visit, void* context) {
        for (IndexNode* n = index_state.roots[band][slot]; n != nullptr; n = n->right) visit(n, context);
    };
    testing::internal::CaptureStderr();
    write_check_lists();
    // EXPECT rather than ASSERT matters here: a mismatch must not leave the test before index_ops
    // is restored.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Writing " + base + ".40D ...   7 MHz:   3\n");
    index_ops = fast;
    // QA1BA takes the second cell of the row without moving on, so QA1CA takes that cell again:
    // both end a line, and QA1CA has no margin because only the first cell of a row gets one.
    // QA1DA then starts a new row. Two cells of eight give indents of 8 - 17 = -9 and 8 - 11 = -3.
    EXPECT_EQ(read_file(base + ".40D"),
              crlf(spaces(9) + "---  Check List  Band: 7 MHz  ---\n\n" +
                   "[A] QA1AA   QA1BA\nQA1CA\n    QA1DA\n\n" + spaces(3) + "---  Stations: 3 ---\n"));
}

TEST(CheckList, BandWithoutEntriesLeavesItsFileAlone) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", narrow_line("QA1ABC", "5600") + narrow_line("QA1ABD", "1.9"));
    // No contact is on 7 MHz, so this planted file would change if an empty band were still opened
    // for writing.
    write_file(dir + "/LOG.40D", "an earlier run's sheet");
    RunResult r = run_on_log(dir, "torvak", {"log"});
    EXPECT_EQ(r.err,
              "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n\n"
              "Writing LOG.16D ... 1.9 MHz:   1\nWriting LOG.56D ...5600 MHz:   1\n");
    EXPECT_EQ(read_file(dir + "/LOG.40D"), "an earlier run's sheet");
    EXPECT_FALSE(file_exists(dir + "/LOG.ALD"));
    r = run_on_log(dir, "torvak", {"log", "-NOBAND"});
    EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.ALD ...Total 2\n");
}

TEST(CheckList, DupeSheetToStandardOutputHasABlankFileField) {
    std::string dir = make_work_dir();
    write_file(dir + "/in.txt", narrow_line("QA1ABC", "7"));
    RunSpec job = spec_for(dir, "meskar", {"-STDOUT"});
    job.stdin_path = dir + "/in.txt";
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 0);
    // With the report on standard output, the usual banner and progress lines are absent and only
    // a line end reaches standard error.
    EXPECT_EQ(r.err, "\n");
    // The file field is 13 columns wide: LOG.40D stands behind six spaces in it, and here it is
    // blank throughout.
    EXPECT_EQ(lines_of(r.out).front(),
              spaces(13) + ">>>>>>  DupeCheckSheet  File :" + spaces(13) + "  <<<<<<");
}

// The log sorted by call area: remark lines first, 8-bit bytes passed through, CR LF ends.
TEST(SortedLog, WholeLinesInCallAreaOrderWithRemarksFirst) {
    std::string head = "; " + sjis("コンテスト") + " 2026\n";
    std::string memo = "m " + sjis("メモ") + "\n";
    std::string a = narrow_line("JA2AB", "7"), b = narrow_line("JH1ABC", "14"),
                c = narrow_line("JA1ABC", "7");
    std::string d = narrow_line("7J1ABC", "21", 0);  // 0 points: kept in this mode
    // The two characters take four bytes in Shift JIS, so the line keeps its length and columns.
    // This must come before log and sorted are joined, as both copy the line.
    b.replace(40, 4, sjis("東京"));
    std::string log = head + a + b + memo + c + d;
    // Call area 1 comes before area 2, and within area 1 the order is JA, JH, 7J. The remark lines
    // keep their log order and are left out of the total of 4.
    std::string sorted = head + memo + c + b + d + a;
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunResult r = run_on_log(dir, "veb", {"log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "veb (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.ALD ...Total 4\n");
    EXPECT_EQ(read_file(dir + "/LOG.ALD"), crlf(sorted));
    RunSpec job = spec_for(dir, "veb");
    job.stdin_path = dir + "/log.txt";
    r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\n");
    EXPECT_EQ(r.out, crlf(sorted));
}

// JA1ABC is worked on 7, 14 and 21 MHz and once more on 7, which brings the warning but adds no
// band. In the list for two bands JH1XYZ precedes JA2AB because call area 1 sorts before 2.
TEST(MultiBand, StationsWorkedOnTwoOrMoreBands) {
    const std::pair<const char*, const char*> contacts[] = {
        {"JA1ABC", "7"},  {"JH1XYZ", "7"},  {"JA1ABC", "14"}, {"JA2AB", "3.5"}, {"7J1ABC", "14"},
        {"JA1ABC", "21"}, {"JH1XYZ", "14"}, {"JA1ABC", "7"},  {"JA2AB", "7"},
    };
    std::string log;
    for (auto [call, band] : contacts) log += narrow_line(call, band);
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunResult r = run_on_log(dir, "fenro", {"log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "fenro (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.XBL\n" +
                         sjis("fenro: 重複コールサイン: JA1ABC (7 MHz)\n"));
    EXPECT_EQ(read_file(dir + "/LOG.XBL"), crlf("3 bands:\n    JA1ABC\n\n2 bands:\n    JH1XYZ  JA2AB\n\n"));
    // The trailing 1 is Num, so each call gets a line of its own.
    r = run_on_log(dir, "fenro", {"log", "-NOWARN", "1"});
    EXPECT_EQ(r.err, "fenro (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.XBL\n");
    EXPECT_EQ(read_file(dir + "/LOG.XBL"),
              crlf("3 bands:\n    JA1ABC\n\n2 bands:\n    JH1XYZ\n    JA2AB\n\n"));
}

TEST(MultiBand, ListsAndEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> contacts;
        std::vector<std::string> args;
        std::string report;
    };
    // Padding follows the check list: under Len 8 the nine-letter JA1ABCDEF gets |8 - 9| = 1 space
    // and the eight-letter JA2ABCDE none. Band counts that no station reached get no heading, so
    // the last case goes from 12 straight to 2.
    const Case cases[] = {
        {"empty log", {}, {"log"}, ""},
        {"one band each", {{"JA1ABC", "7"}, {"JA1ABD", "14"}}, {"log"}, ""},
        {"a single station on two bands",
         {{"JA1ABC", "7"}, {"JA1ABC", "14"}},
         {"log"},
         "2 bands:\n    JA1ABC\n\n"},
        {"three times on one band, once on another",
         {{"JA1ABC", "7"}, {"JA1ABC", "7"}, {"JA1ABC", "7"}, {"JA1ABC", "21"}},
         {"log", "-NOWARN"},
         "2 bands:\n    JA1ABC\n\n"},
        {"equal under the order, different texts",
         {{"JA1ABC", "7"}, {"JA1ABCD", "14"}, {"JA1ABC", "21"}},
         {"log"},
         ""},
        {"exactly N",
         {{"JA1AB", "7"}, {"JA1AB", "14"}, {"JA1AC", "7"}, {"JA1AC", "14"}},
         {"log", "2"},
         "2 bands:\n    JA1AB   JA1AC\n\n"},
        {"N + 1, a 9-character and an 8-character call",
         {{"JA1ABCDEF", "7"},
          {"JA1ABCDEF", "14"},
          {"JA2ABCDE", "7"},
          {"JA2ABCDE", "14"},
          {"JA3AB", "7"},
          {"JA3AB", "14"}},
         {"log", "3"},
         "2 bands:\n    JA1ABCDEF JA2ABCDEJA3AB\n\n"},
        {"twelve bands down to two",
         {{"JA1AB", "1.9"},
          {"JA1AB", "3.5"},
          {"JA1AB", "7"},
          {"JA1AB", "14"},
          {"JA1AB", "21"},
          {"JA1AB", "28"},
          {"JA1AB", "50"},
          {"JA1AB", "144"},
          {"JA1AB", "430"},
          {"JA1AB", "1200"},
          {"JA1AB", "2400"},
          {"JA1AB", "5600"},
          {"JA2AB", "7"},
          {"JA2AB", "14"}},
         {"log"},
         "12 bands:\n    JA1AB\n\n2 bands:\n    JA2AB\n\n"},
    };
    std::string dir = make_work_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Even the empty case holds this remark line, so every run also shows that a remark is not
        // listed as a station.
        std::string log = "; remark lines filed under -BODYLINE -REMARK name no station\n";
        for (const auto& [call, band] : c.contacts) log += narrow_line(call, band);
        write_file(dir + "/log.txt", log);
        // Where the expected report is empty, this old text shows that the file is still emptied,
        // unlike the sheet of a band without entries.
        write_file(dir + "/LOG.XBL", "an earlier report");
        RunResult r = run_on_log(dir, "fenro", c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/LOG.XBL"), crlf(c.report));
    }
}

TEST(Reports, WriteErrorsEndTheRun) {
    std::string dir = make_work_dir();
    // The extra contact on 14 MHz gives the run a later sheet, LOG.20D, that it must not reach.
    write_file(dir + "/log.txt", seven_mhz_log() + narrow_line("QA1AAA", "14"));
    // Each write to /dev/full fails with ENOSPC, and the link makes the 7 MHz sheet go there.
    symlink("/dev/full", (dir + "/LOG.40D").c_str());
    RunResult r = run_on_log(dir, "torvak", {"log"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n\nWriting LOG.40D ...torvak: LOG.40D: " +
                         std::string(std::strerror(ENOSPC)) + "\n");
    EXPECT_FALSE(file_exists(dir + "/LOG.20D"));  // no later band is begun

    // The same failure on standard output is reported under the name stdout, for a check list and
    // for the multi-band list.
    for (const char* program : {"torvak", "fenro"}) {
        SCOPED_TRACE(program);
        RunSpec job = spec_for(dir, program, {"-STDOUT"});
        job.stdin_path = dir + "/log.txt";
        job.stdout_path = "/dev/full";
        r = run_program(job);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "\n" + std::string(program) + ": stdout: " + std::strerror(ENOSPC) + "\n");
    }
}

TEST(Reports, NeverOverwriteTheLogBeingRead) {
    // The 7 MHz sheet of a log named CQ.40D would be CQ.40D itself. The clash has to be noticed
    // whichever case the name has on disk, since the program shows it in capitals.
    for (const char* on_disk : {"CQ.40D", "cq.40d"}) {
        SCOPED_TRACE(on_disk);
        std::string dir = make_work_dir();
        std::string log = narrow_line("QA1ABC", "7");
        write_file(dir + "/" + on_disk, log);
        RunResult r = run_on_log(dir, "torvak", {"cq.40d"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading CQ.40D\n\ntorvak: CQ.40D: " +
                             std::string(std::strerror(EEXIST)) + "\n");
        EXPECT_EQ(read_file(dir + "/" + on_disk), log);
    }
    std::string dir = make_work_dir();  // through a link as well
    std::string log = narrow_line("QA1ABC", "7");
    write_file(dir + "/real.txt", log);
    symlink("real.txt", (dir + "/LOG.40D").c_str());
    RunResult r = run_on_log(dir, "torvak", {"real"});
    EXPECT_EQ(r.status, 0);  // the log is REAL.TXT; LOG.40D belongs to another log
    // The log is now named through the link, so its 7 MHz sheet would be written through LOG.40D
    // into real.txt while that is being read. The run has to end with an error and leave the log
    // unchanged.
    r = run_on_log(dir, "torvak", {"LOG.40D"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir + "/real.txt"), log);
}

}  // namespace
