// Whole runs of the built program: installation, standard error's stream of
// progress and warnings, odd inputs, and large logs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "harness.h"
#include "run/run.h"

namespace {

// Installs into a scratch prefix and runs each installed name through a link in one shared work
// folder, so the banner shows which mode the name chose, and the two reports looked for at the end
// come from these runs.
TEST(Install, GivesTheProgramAndItsThreeModeNames) {
    std::string prefix = make_work_dir() + "/prefix";
    std::string cmd =
        "cmake --install '" + std::string(TORVAK_BUILD_DIR) + "' --prefix '" + prefix + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", narrow_line("QA1ABC", "7") + narrow_line("QA1ABC", "14"));
    for (const char* name : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(name);
        std::string path = prefix + "/bin/" + name;
        struct stat st;
        // lstat reads the directory entry itself; stat would follow the link, and the mode names
        // could not be told from torvak, the one name that must not be a link.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), std::strcmp(name, "torvak") != 0);
        // symlink fails with EEXIST on a name that is taken, so an entry of that name goes first.
        // The result of unlink is not checked because a missing entry does no harm here.
        unlink((dir + "/bin/" + name).c_str());
        ASSERT_EQ(symlink(path.c_str(), (dir + "/bin/" + name).c_str()), 0);  // run the installed one
        RunResult r = run_on_log(dir, name, {"log"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.starts_with(std::string(name) + " (TORVAK ver 1.1)\n\nReading LOG.TXT\n")) << r.err;
    }
    EXPECT_TRUE(file_exists(dir + "/LOG.XBL"));
    EXPECT_TRUE(file_exists(dir + "/LOG.ALD"));
    EXPECT_TRUE(file_exists(prefix + "/bin/torvak-import"));
}

// Gives 45 lines but 44 callsigns: i = 0 is QA1AAA, i = 26 is QA1ABA and i = 44 is QA1ABS, while i
// = 24 takes the callsign of i = 2 in place of QA1AAY. The last argument differs from line to
// line, so the repeat is not a copy of the whole earlier line.
std::string repeats_log() {
    std::string log;
    for (int i = 0; i < 45; ++i) {
        std::string call = "QA1A" + std::string(1, char('A' + i / 26)) + std::string(1, char('A' + i % 26));
        if (i == 24) call = "QA1AAC";  // the third line worked again, between the first two marks
        log += narrow_line(call, "7", 1, 12, 20, i);
    }
    return log;
}

TEST(StandardError, ShowsProgressAndWarningsAsTheLogIsRead) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", repeats_log());
    RunResult r = run_on_log(dir, "meskar", {"log"});
    EXPECT_EQ(r.status, 0);
    // The whole stream is compared, so the place of the warning between the two marks counts too.
    // The 45 contacts on 7 MHz include the repeated one.
    EXPECT_EQ(r.err, "meskar (TORVAK ver 1.1)\n\nReading LOG.TXT\no" +
                         sjis("\nmeskar: 重複コールサイン: QA1AAC\n") +
                         "o\nWriting LOG.40D ...   7 MHz:  45\n");
    // With the log on standard input and -STDOUT, the banner, the marks and the Writing line must
    // all be gone; the warning and one closing newline remain.
    RunSpec job = spec_for(dir, "meskar", {"-STDOUT"});
    job.stdin_path = dir + "/log.txt";
    r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, sjis("\nmeskar: 重複コールサイン: QA1AAC\n") + "\n");
}

// The sorted log is one order whatever the order of the log: lower-case and 8-bit suffix
// ranks lie more than 32767 apart from capital ones, and their difference must not wrap.
TEST(SortedLog, IsTheSameWhateverTheOrderOfTheLog) {
    const std::vector<std::string> calls = {"JA1zzz",          "JA1AA",  "JA1ZZZ",
                                            "JA1\x83\x83\x83", "JA1abc", "JA1ABC"};
    // The wanted order is written out by hand instead of being computed, so the test does not lean
    // on the ranking it checks.
    std::string want;
    for (const char* c :
         {"JA1zzz", "JA1\x83\x83\x83", "JA1AA", "JA1ABC", "JA1ZZZ", "JA1abc"})  // by suffix rank
        want += narrow_line(c, "7");
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5};
    // next_permutation steps in ascending order, so the list has to start sorted. Stopping once
    // order[0] reaches 2 leaves the orders that begin with 0 or 1: 2 * 120 = 240 runs.
    do {
        std::string log;
        for (std::size_t i : order) log += narrow_line(calls[i], "7");
        // A new folder for each order keeps the report of the run before from passing as this
        // one's.
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", log);
        ASSERT_EQ(run_on_log(dir, "veb", {"log"}).status, 0);
        ASSERT_EQ(read_file(dir + "/LOG.ALD"), crlf(want)) << log;
    } while (std::next_permutation(order.begin(), order.end()) && order[0] < 2);
}

// On Linux a folder can be opened for reading and it is the read that gives EISDIR, so the Reading
// line comes out before the message. No report may be left under the log's name.
TEST(OddInput, FolderAsTheLogEndsTheRun) {
    std::string dir = make_work_dir();
    mkdir((dir + "/cq.d").c_str(), 0777);
    RunResult r = run_on_log(dir, "torvak", {"cq.d"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading CQ.D\ntorvak: CQ.D: " +
                         std::string(std::strerror(EISDIR)) + "\n");
    EXPECT_FALSE(file_exists(dir + "/CQ.ALD"));
}

TEST(OddInput, LongLinesComeInPiecesAndTheLastLineStaysWhole) {
    std::string dir = make_work_dir();
    std::string longline = narrow_line("QA1ABC", "7");
    // narrow_line ends its line with a newline; it has to go before the padding, or the x's would
    // start a line of their own.
    longline.pop_back();
    // Pads to exactly 300 bytes, which the program takes as pieces of 255 and 45. The subtraction
    // is unsigned, so the line must be shorter than 300 to begin with.
    longline += std::string(300 - longline.size(), 'x');
    std::string last = narrow_line("QB1ABC", "7");
    // The log now ends without a line end, and the last contact must still reach the report
    // complete.
    last.pop_back();
    write_file(dir + "/log.txt", longline + "\r\n" + last);
    RunResult r = run_on_log(dir, "veb", {"log"});
    EXPECT_EQ(r.status, 0);
    // The 45-byte rest of the long line is a line of its own, with its callsign at column 13.
    EXPECT_EQ(read_file(dir + "/LOG.ALD"),
              crlf(longline.substr(0, 255) + "\n" + last + "\n" + longline.substr(255) + "\n"));
}

// A generated log: `n` contacts of distinct-looking callsigns on the bands of a contest.
std::string big_log(int n, unsigned seed, bool shuffled) {
    // A fixed seed gives the same log each time the same build runs. Another compiler or library
    // may give a different one, since the order in which the rng() arguments below are evaluated
    // and the way std::shuffle draws are not fixed by the language, so tests should not count on
    // particular callsigns.
    std::mt19937 rng(seed);
    const char* bands[] = {"3.5", "7", "14", "21", "28", "50"};
    std::vector<std::string> lines;
    lines.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        char call[16];
        std::snprintf(call, sizeof call, "J%c%d%c%c%c", 'A' + int(rng() % 26), int(rng() % 10),
                      'A' + int(rng() % 26), 'A' + int(rng() % 26), 'A' + int(rng() % 26));
        // The last two arguments number the lines in order: i = 123456 gives 32 and 3456.
        lines.push_back(narrow_line(call, bands[rng() % 6], 1, 12, 20 + i / 10000, i % 10000));
    }
    // Shuffling draws from rng only after the lines are made, so the flag changes their order and
    // not their content.
    if (shuffled) std::shuffle(lines.begin(), lines.end(), rng);
    std::string log;
    log.reserve(lines.size() * 72);
    for (const std::string& l : lines) log += l;
    return log;
}

TEST(LargeLogs, AMillionShuffledLinesInEveryMode) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", big_log(1000000, 7, true));
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        // There are 26 * 10 * 26 * 26 * 26 = 4569760 possible callsigns, so a million draws can be
        // expected to hold repeats; -NOWARN keeps their warnings out of the captured stream.
        RunResult r = run_on_log(dir, program, {"log", "-NOWARN"});
        ASSERT_EQ(r.status, 0) << r.err.substr(0, 200);
        if (std::strcmp(program, "veb") == 0) {
            EXPECT_NE(r.err.find("Total 1000000\n"), std::string::npos);
        }
    }
    long total = 0;  // every contact on some band's sheet
    RunResult r = run_on_log(dir, "torvak", {"log"});
    // Adds up the count behind each " MHz:" on standard error: "7 MHz:  45" adds 45. strtol skips
    // the blanks and stops at the first byte that is no digit, and the step of 5 is the length of
    // the text found, so the search moves on.
    for (std::size_t at = 0; (at = r.err.find(" MHz:", at)) != std::string::npos; at += 5)
        total += std::strtol(r.err.c_str() + at + 5, nullptr, 10);
    EXPECT_EQ(total, 1000000);
}

TEST(LargeLogs, DescendingCallsignsNeedNoDeepStack) {
    std::vector<std::string> calls;
    // All 30000 callsigns differ: the letters come round again after 26 * 26 * 26 = 17576 steps,
    // but 17576 % 9 is 8, so the digit is then another one.
    for (int i = 0; i < 30000; ++i) {  // areas 1 to 9: text order and call-area order agree
        char call[16];
        std::snprintf(call, sizeof call, "JA%d%c%c%c", i % 9 + 1, 'A' + i / 676 % 26, 'A' + i / 26 % 26,
                      'A' + i % 26);
        calls.push_back(call);
    }
    // In a plain binary search tree this order makes one chain 30000 nodes deep.
    std::sort(calls.begin(), calls.end(), std::greater<>());  // each one left of all before it
    std::string log;
    for (const std::string& c : calls) log += narrow_line(c, "7");
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunSpec job = spec_for(dir, "veb", {"log"});
    // 128 KB over 30000 levels is about 4 bytes a level, so code that recursed once for each
    // callsign of such a chain could not finish.
    job.stack_kb = 128;
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 200);
    EXPECT_NE(r.err.find("Total 30000\n"), std::string::npos);
}

}  // namespace

namespace {

// Runs the program directly and under the reference wrapper on the same input and compares the
// records: four orders of one log, four modes and three option sets make 48 pairs of runs.
TEST(ReferenceRuns, EveryModeWritesWhatTheReferenceSearchTreesWrite) {
    std::vector<std::string> lines;
    std::string all = big_log(3000, 3, false);
    for (std::size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(all.substr(at, nl + 1 - at));
    // Line i takes the callsign of line i / 2, which may itself be a copy: 14 takes it from 7, and
    // 7 from 3. These edits replace bytes by as many others, so the later columns stay in place.
    for (std::size_t i = 0; i < lines.size(); i += 7)
        lines[i].replace(13, 6, lines[i / 2].substr(13, 6));  // repeats
    for (std::size_t i = 3; i < lines.size(); i += 97)
        lines[i].replace(16, 3, "z\x83Q");  // lower case and 8-bit: suffix ranks that wrap
    // The six-byte callsigns grow by 2, 5 or 8 Z's to 8, 11 or 14 bytes, and shorter ones are
    // padded to 14 so that nothing of the old field shows. k and k + 150 use the same source line
    // and length, which makes the repeats.
    for (std::size_t i = 5, k = 0; i < lines.size(); i += 11, ++k) {  // repeated callsigns of 7 to 14 bytes
        std::string call = lines[k % 50 * 13].substr(13, 6);
        call = call.substr(0, call.find(' ')) + std::string(2 + 3 * (k % 3), 'Z');
        call.resize(14, ' ');
        lines[i].replace(13, 14, call);
    }
    auto by_call = [](const std::string& a, const std::string& b) {
        return a.substr(13, 15) < b.substr(13, 15);
    };
    // Log 0 stays in time order, 1 is sorted by callsign, 2 is that reversed and 3 is reverse
    // time. The stable sort keeps the contacts of one callsign in time order in log 1, and
    // reversing turns them round in log 2.
    std::vector<std::vector<std::string>> logs(4, lines);
    std::stable_sort(logs[1].begin(), logs[1].end(), by_call);
    logs[2] = logs[1];
    std::reverse(logs[2].begin(), logs[2].end());
    std::reverse(logs[3].begin(), logs[3].end());  // reverse time
    const std::vector<std::string> option_sets[] = {
        {}, {"-CALLORDER"}, {"-NOLAST", "-CALLORDER", "-ZEROPOINT"}};
    for (std::size_t k = 0; k < 4; ++k) {
        std::string log = "; remark\n";
        for (const std::string& l : logs[k]) log += l;
        for (const char* program : {"torvak", "meskar", "veb", "fenro"})
            for (const std::vector<std::string>& options : option_sets) {
                SCOPED_TRACE(std::string(program) + " on log " + std::to_string(k) + " with " +
                             std::to_string(options.size()) + " options");
                std::vector<std::string> args = options;
                args.insert(args.begin(), "log");
                std::string fast = make_work_dir(), ref = make_work_dir();
                write_file(fast + "/log.txt", log);
                write_file(ref + "/log.txt", log);
                RunResult a = run_on_log(fast, program, args);
                RunSpec job = spec_for(ref, program, args);
                job.wrapper = {REFERENCE_RUN_BIN};
                RunResult b = run_program(job);
                EXPECT_EQ(run_record(fast, a), run_record(ref, b));
            }
    }
}

// Drivers run the program many times in one process (the fuzz targets do): no run may
// find anything of the one before. Four different runs back to back, each compared with
// the same run in a process of its own.
TEST(OneProcess, EveryRunIsAsAFreshOne) {
    struct Job {
        std::string mode;
        std::vector<std::string> args;
        std::string log;
    };
    // Holds a repeat on one band, the same callsign on another band, a portable one and one in
    // lower case.
    std::string dupes = narrow_line("QA1ABC", "7") + narrow_line("QA1ABC", "7") +
                        narrow_line("QA2XYZ/P", "14") + narrow_line("QA1ABC", "14") +
                        narrow_line("qa3abc", "7", 1, 1, 2, 3);
    std::string other;
    for (int i = 0; i < 80; ++i)
        other += narrow_line("QA" + std::to_string(i % 7) + "K" + char('A' + i % 26), i % 2 ? "21" : "28", 1,
                             i % 13, i % 17, i);
    std::vector<Job> jobs = {{"meskar", {"log"}, dupes},
                             {"torvak", {"log", "-MULTIQSO"}, other},
                             {"veb", {"log"}, dupes},
                             {"fenro", {"log", "-NOLAST", "-MULTIQSO"}, dupes + other}};
    std::vector<std::string> dirs;
    for (const Job& j : jobs) {
        dirs.push_back(make_work_dir());
        write_file(dirs.back() + "/log.txt", j.log);
    }
    // The child process keeps the changes of folder, environment and program state away from this
    // one and from the tests that follow.
    RunResult together = run_in_child([&] {
        setenv("LC_ALL", "C", 1);  // as the harness runs the program
        dos_heap_tracking = true;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (chdir(dirs[i].c_str()) != 0) std::abort();
            std::vector<std::string> words = {jobs[i].mode};
            words.insert(words.end(), jobs[i].args.begin(), jobs[i].args.end());
            // argv points into the strings of words, so words must not change until torvak_main
            // returns. The closing null is not part of the count passed.
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            int status = torvak_main(int(words.size()), argv.data());
            // Marks the end of each run in the shared stream; the loop below builds the same line
            // from the status of the separate run, so statuses are compared along with the text.
            std::fprintf(stderr, "== status %d\n", status);
            std::fflush(stderr);
            torvak_reset();
        }
    });
    ASSERT_EQ(together.status, 0);
    std::string want;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].mode);
        std::string fresh = make_work_dir();
        write_file(fresh + "/log.txt", jobs[i].log);
        RunResult alone = run_on_log(fresh, jobs[i].mode, jobs[i].args);
        want += alone.err + "== status " + std::to_string(alone.status) + "\n";
        // Both sides get an empty RunResult, so only what the folders hold is compared here; the
        // messages and statuses are compared in one piece after the loop.
        EXPECT_EQ(run_record(dirs[i], RunResult{}), run_record(fresh, RunResult{}));
    }
    EXPECT_EQ(together.err, want);
}

}  // namespace
