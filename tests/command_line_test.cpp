// The command line through the built program: the name it is called by, the
// option words, the log's name, Num and Len, and where input comes from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string OneContact = narrow_line("QA1ABC", "7");

// Which report a run wrote in dir, told by its first bytes: each mode writes its own.
std::string report_kind(const std::string& dir) {
    // A file name is enough for two modes; the check list and the dupe sheet share LOG.40D and are
    // told apart by their headings. LOG.XBL is looked for first, so a leftover one would hide
    // whatever a later run wrote.
    if (file_exists(dir + "/LOG.XBL")) return "multi-band";
    if (file_exists(dir + "/LOG.ALD")) return "sorted log";
    std::string sheet = read_file(dir + "/LOG.40D");
    if (sheet.find("DupeCheckSheet") != std::string::npos) return "dupe sheet";
    if (sheet.find("Check List") != std::string::npos) return "check list";
    return "nothing";
}

// Has to be called between two runs in one folder because report_kind goes by the files it finds.
// A report that is not there makes unlink fail, which changes nothing.
void clear_reports(const std::string& dir) {
    for (const char* ext : {".40D", ".ALD", ".XBL"}) unlink((dir + "/LOG" + ext).c_str());
}

struct ModeCase {
    const char* program;
    std::vector<std::string> args;
    const char* kind;
};
// The program name counts without regard to case or .EXE, a mode option overrides it wherever it
// stands, and of two options the later wins: -VEB log -FENRO ends as multi-band.
const ModeCase ModeCases[] = {
    {"torvak", {"log"}, "check list"},
    {"meskar", {"log"}, "dupe sheet"},
    {"veb", {"log"}, "sorted log"},
    {"fenro", {"log"}, "multi-band"},
    {"MESKAR.EXE", {"log"}, "dupe sheet"},
    {"torvak", {"log", "-MESKAR"}, "dupe sheet"},
    {"torvak", {"-meskar", "log"}, "dupe sheet"},
    {"torvak", {"log", "/Meskar"}, "dupe sheet"},
    {"meskar", {"log", "-TORVAK"}, "check list"},
    {"torvak", {"-VEB", "log", "-FENRO"}, "multi-band"},
    {"torvak", {"-FENRO", "log", "-veb"}, "sorted log"},
};

TEST(CommandLine, ModeFollowsTheProgramNameThenTheLastModeOption) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", OneContact);
    for (const ModeCase& c : ModeCases) {
        std::string trace = c.program;
        for (const std::string& a : c.args) trace += " " + a;
        SCOPED_TRACE(trace);
        clear_reports(dir);
        RunResult r = run_on_log(dir, c.program, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(report_kind(dir), c.kind);
    }
}

TEST(CommandLine, RecordedOptionsChangeNothing) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", OneContact + narrow_line("QB2XYZ", "7"));
    RunResult plain = run_on_log(dir, "meskar", {"log"});
    // Read before the second run, which writes the same LOG.40D.
    std::string sheet = read_file(dir + "/LOG.40D");
    RunResult recorded = run_on_log(dir, "meskar", {"-MODES", "log", "-jajhjr"});
    EXPECT_EQ(recorded.status, 0);
    EXPECT_EQ(recorded.err, plain.err);
    EXPECT_EQ(read_file(dir + "/LOG.40D"), sheet);
}

TEST(CommandLine, UnknownOptionGetsTheUsageTextAndNothingIsWritten) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", OneContact);
    // The lists hold two words each because the trace below reads args[0] and args[1]. -MESKARX
    // shows that an option must match to its end, not just begin like a known one.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"log", "-FOO"}, {"-", "log"}, {"log", "-MESKARX"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult r = run_on_log(dir, "meskar", args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage_text("meskar"));
        EXPECT_FALSE(file_exists(dir + "/LOG.40D"));
    }
}

TEST(CommandLine, NoLogNamedGetsTheUsageTextUnlessAFilterMayRun) {
    std::string dir = make_work_dir();
    write_file(dir + "/in.txt", OneContact);
    RunSpec job;
    job.dir = dir;
    job.stdin_path = dir + "/in.txt";
    RunResult r = run_program(job);  // TORVAK does not read standard input by itself
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, usage_text("torvak"));
    // The same job goes on with its standard input still set; VEB takes the log from there and
    // sends its sorted log to standard output.
    job.program = "veb";
    r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "\n");  // no banner, no "Reading"
    EXPECT_EQ(r.out, crlf(OneContact));
    job.program = "torvak";
    // With -STDOUT the very input TORVAK refused above is read, and the check list comes out on
    // standard output.
    job.args = {"-STDOUT"};
    r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Check List  Band: 7 MHz"), std::string::npos);
}

struct NameCase {
    const char* arg;
    const char* file_on_disk;  // the log as the user saved it
    const char* reading;       // the name the program reads under
    const char* report;        // the 7 MHz check list it writes, as found on disk
};
// .txt is added where the last part of the path has no extension, so the dot in old.dir does not
// count. The name read under is in capitals, yet log.txt on disk is found, and the report lands in
// the folder as it is spelled on disk. In the last row the backslash is an ordinary character, so
// the extension begins at the one dot and the report is OLD.40D.
const NameCase NameCases[] = {
    {"log", "log.txt", "LOG.TXT", "LOG.40D"},
    {"log.dat", "LOG.DAT", "LOG.DAT", "LOG.40D"},
    {"old.dir/log", "old.dir/log.txt", "OLD.DIR/LOG.TXT", "old.dir/LOG.40D"},
    {"./cq.txt", "cq.txt", "./CQ.TXT", "CQ.40D"},
    {"OLD.DIR\\LOG", "OLD.DIR\\LOG", "OLD.DIR\\LOG", "OLD.40D"},  // "\" separates nothing here
};

TEST(CommandLine, LogNameGivesTheInputAndTheReportNames) {
    for (const NameCase& c : NameCases) {
        SCOPED_TRACE(c.arg);
        std::string dir = make_work_dir();
        mkdir((dir + "/old.dir").c_str(), 0777);
        write_file(dir + "/" + c.file_on_disk, OneContact);
        RunResult r = run_on_log(dir, "torvak", {c.arg});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("Reading ") + c.reading + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(file_exists(dir + "/" + c.report));
    }
}

TEST(CommandLine, AbsolutePathIsALogNotAnOption) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", OneContact);
    // Both words begin with a slash; the one that spells an option is taken as one, the other as
    // the log.
    RunResult r = run_on_log(dir, "torvak", {dir + "/log", "/meskar"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(report_kind(dir), "dupe sheet");
}

TEST(CommandLine, OverlongNamesGetTheUsageText) {
    std::string dir = make_work_dir();
    RunResult r = run_on_log(dir, "veb", {std::string(4096, 'a')});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, usage_text("veb"));
    write_file(dir + "/" + std::string(200, 'b') + ".txt", OneContact);  // long, but a legal name
    r = run_on_log(dir, "veb", {std::string(200, 'b')});
    EXPECT_EQ(r.status, 0) << r.err;
}

// The first row of group A and the indent of the band heading show Num and Len.
struct LayoutCase {
    std::vector<std::string> args;
    int num, len;  // what the run must use; 0: the usage text
};
// Numbers fill Num, then Len, and a further one replaces Len: 3 4 5 gives 3 and 5. A Len given as
// a number outlasts -PORTABLE, which otherwise makes it 10. 32767 is accepted, while 40000 and a
// negative number end in the usage text.
const LayoutCase LayoutCases[] = {
    {{"log"}, 8, 8},
    {{"log", "6"}, 6, 8},
    {{"log", "6", "12"}, 6, 12},
    {{"log", "0", "6"}, 6, 8},  // the second number goes to Num again while Num is 0
    {{"log", "-PORTABLE"}, 8, 10},
    {{"log", "8", "9", "-PORTABLE"}, 8, 9},
    {{"log", "x", "+7"}, 7, 8},  // not a number: nothing changes
    {{"log", "3", "4", "5"}, 3, 5},
    {{"log", "32767"}, 32767, 8},
    {{"log", "40000"}, 0, 0},
    {{"log", "8", " -3"}, 0, 0},
};

TEST(CommandLine, NumAndLenShapeTheSheet) {
    std::string dir = make_work_dir();
    std::vector<std::string> calls;
    std::string log;
    // Thirteen callsigns, QA1XA to QM1XA, are more than a row of 8 holds, so Num shows as the
    // place where the first row breaks.
    for (int i = 0; i < 13; ++i) {
        char call[] = "QA1XA";
        call[1] = char('A' + i);
        calls.push_back(call);
        log += narrow_line(calls.back(), "7", 1, 12, 20, 800 + i);
    }
    write_file(dir + "/log.txt", log);
    for (const LayoutCase& c : LayoutCases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        // Without this, a run that wrote nothing would be compared with the sheet of the case
        // before.
        unlink((dir + "/LOG.40D").c_str());
        RunResult r = run_on_log(dir, "torvak", c.args);
        if (c.num == 0) {
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.err, usage_text("torvak"));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // The indent follows from the row's width: 8 by 8 gives (64 + 4)/2 - 19 = 15. A narrow
        // sheet goes below zero, 3 by 5 giving 9 - 19 = -10, and the heading is then indented by
        // the absolute value, 10.
        long indent = (long(c.len) * c.num + 4) / 2 - 19;
        std::string row = "[A] ";
        // A Num above 13 leaves a single row of the thirteen, and no pad follows the last callsign
        // of a row.
        for (int i = 0; i < std::min(c.num, 13); ++i) {
            if (i > 0) row.append(std::size_t(c.len - 5), ' ');  // the pad behind a 5-byte call
            row += calls[std::size_t(i)];
        }
        std::string want = std::string(std::size_t(std::labs(indent)), ' ') +
                           "---  Check List  Band: 7 MHz  ---\r\n\r\n" + row + "\r\n";
        EXPECT_EQ(read_file(dir + "/LOG.40D").substr(0, want.size()), want);
    }
}

}  // namespace
