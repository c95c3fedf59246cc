// Faults injected into whole runs: every heap request refused in turn, every
// write failed in turn, and hostile input at the process level. Each run must
// end with its report or with one of the program's own messages and status
// 255: never a crash, a hang, or a report that silently misses data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "index/bands.h"

namespace {

const char* const Modes[] = {"torvak", "meskar", "veb", "fenro"};

std::map<std::string, std::string> reports_in(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& ext : report_extensions())
        if (file_exists(dir + "/LOG" + ext)) files[std::string("LOG") + ext] = read_file(dir + "/LOG" + ext);
    return files;
}

// A folder with the log and an earlier run's report of every name: what a failed run
// must leave as it was.
const std::string Earlier = "the report of an earlier run\r\n";
std::string folder_with_earlier_reports(const std::string& log) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    for (const std::string& ext : report_extensions()) write_file(dir + "/LOG" + ext, Earlier);
    return dir;
}

// Each report is whole or absent: the earlier run's, or this run's whole one.
void expect_whole_or_earlier(const std::string& dir, const std::map<std::string, std::string>& whole,
                             const std::string& after) {
    std::set<std::string> expected = {"bin", "log.txt"};
    for (const auto& [name, bytes] : reports_in(dir)) {
        expected.insert(name);
        auto w = whole.find(name);
        EXPECT_TRUE(bytes == Earlier || (w != whole.end() && bytes == w->second)) << name << " " << after;
    }
    EXPECT_EQ(names_in(dir), expected) << after;
}

RunResult faulty_run(const std::string& dir, const char* program, const char* kind, int n) {
    RunSpec job = spec_for(dir, program, {"log"});
    job.wrapper = {FAULT_RUN_BIN, kind, std::to_string(n)};
    return run_program(job);
}

const std::string SampleLog = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.txt");

TEST(FaultInjection, EachRefusedHeapRequestEndsWithTheMemoryMessage) {
    for (const char* kind : {"heap", "small-heap"})  // small-heap: the paths of a large log too
        for (const char* program : Modes) {
            SCOPED_TRACE(std::string(program) + " " + kind);
            std::string full = make_work_dir();
            write_file(full + "/log.txt", SampleLog);
            ASSERT_EQ(run_on_log(full, program, {"log"}).status, 0);
            const std::string memory = sjis("\n" + std::string(program) + ": メモリオーバー\n");
            std::map<std::string, std::string> whole = reports_in(full);
            int n = 1;
            for (; n < 10000; ++n) {
                std::string dir = folder_with_earlier_reports(SampleLog);
                RunResult r = faulty_run(dir, program, kind, n);
                if (r.status == 0) {  // fewer requests than n: the run is whole
                    for (const auto& [name, bytes] : whole)
                        EXPECT_EQ(read_file(dir + "/" + name), bytes) << name;
                    break;
                }
                ASSERT_EQ(r.status, 255) << "request " << n << ": " << r.err;
                ASSERT_TRUE(r.err.ends_with(memory)) << "request " << n << ": " << r.err;
                expect_whole_or_earlier(dir, whole, "after request " + std::to_string(n));
            }
            EXPECT_GT(n, 1);
        }
}

TEST(FaultInjection, EachFailedWriteEndsWithTheFilesMessageAndEarlierReportsWhole) {
    for (const char* program : Modes) {
        SCOPED_TRACE(program);
        std::string full = make_work_dir();
        write_file(full + "/log.txt", SampleLog);
        ASSERT_EQ(run_on_log(full, program, {"log"}).status, 0);
        std::map<std::string, std::string> whole = reports_in(full);
        int n = 1;
        for (; n < 100; ++n) {
            std::string dir = folder_with_earlier_reports(SampleLog);
            RunResult r = faulty_run(dir, program, "write", n);
            if (r.status == 0) {
                for (const auto& [name, bytes] : whole) EXPECT_EQ(read_file(dir + "/" + name), bytes) << name;
                break;
            }
            ASSERT_EQ(r.status, 255) << r.err;
            std::size_t at = r.err.rfind(std::string(program) + ": LOG.");
            ASSERT_NE(at, std::string::npos) << r.err;
            std::string failed = r.err.substr(at + std::strlen(program) + 2, 7);
            EXPECT_TRUE(r.err.ends_with(failed + ": " + std::strerror(ENOSPC) + "\n")) << r.err;
            EXPECT_EQ(read_file(dir + "/" + failed), Earlier) << "the report that failed, after write " << n;
            expect_whole_or_earlier(dir, whole, "after write " + std::to_string(n));
        }
        EXPECT_EQ(n, int(whole.size()) + 1);  // one write a report: each failed in turn
    }
}

/* ==== whole or absent ==== */

// A log of `n` contacts on 12 bands, big enough that writing its reports takes a while.
std::string big_log(int n) {
    std::string log;
    log.reserve(std::size_t(n) * 72);
    for (int i = 0; i < n; ++i) {
        std::string call = "QA" + std::to_string(i % 10) + char('A' + i / 10 % 26) +
                           char('A' + i / 260 % 26) + char('A' + i / 6760 % 26);
        log += narrow_line(call, BandTable[1 + i % 12].name);
    }
    return log;
}

TEST(WholeReports, RunsAtOnceLeaveEachReportFromOneRunOrTheOther) {
    std::string log = big_log(100000);
    std::map<std::string, std::string> alone[2];
    for (int k = 0; k < 2; ++k) {
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", log);
        ASSERT_EQ(run_on_log(dir, "meskar", {"-NOWARN", "log", k == 0 ? "5" : "9"}).status, 0);
        alone[k] = reports_in(dir);
    }
    ASSERT_NE(alone[0], alone[1]);
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    std::string runs = "cd '" + dir +
                       "' && for i in 0 1 2 3 4 5 6 7 8 9; do n=5; [ $((i % 2)) = 1 ] && n=9; "
                       "bin/meskar -NOWARN log $n >/dev/null 2>&1 & done; wait";
    ASSERT_EQ(std::system(runs.c_str()), 0);
    std::map<std::string, std::string> got = reports_in(dir);
    ASSERT_EQ(got.size(), alone[0].size());
    for (const auto& [name, bytes] : got)
        EXPECT_TRUE(bytes == alone[0][name] || bytes == alone[1][name]) << name << " is mixed";
    std::set<std::string> expected = {"bin", "log.txt"};
    for (const auto& [name, bytes] : got) expected.insert(name);
    EXPECT_EQ(names_in(dir), expected);
}

TEST(WholeReports, AReportNamedByALinkReplacesTheLinkNotItsTarget) {
    std::string dir = make_work_dir();
    mkdir((dir + "/log").c_str(), 0777);
    write_file(dir + "/victim.txt", "not a report\n");
    write_file(dir + "/log/cq.txt", narrow_line("QA1ABC", "7"));
    ASSERT_EQ(symlink("../victim.txt", (dir + "/log/CQ.ALD").c_str()), 0);
    ASSERT_EQ(symlink("../nothing.txt", (dir + "/log/CQ.XBL").c_str()), 0);  // dangling
    EXPECT_EQ(run_on_log(dir, "veb", {"log/cq"}).status, 0);
    EXPECT_EQ(run_on_log(dir, "fenro", {"log/cq"}).status, 0);
    EXPECT_EQ(read_file(dir + "/victim.txt"), "not a report\n");
    EXPECT_FALSE(file_exists(dir + "/nothing.txt"));
    struct stat st;
    ASSERT_EQ(lstat((dir + "/log/CQ.ALD").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(dir + "/log/CQ.ALD"), crlf(narrow_line("QA1ABC", "7")));
    ASSERT_EQ(lstat((dir + "/log/CQ.XBL").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A report that may not be written is refused as ever, and nothing is left beside it.
    write_file(dir + "/log/CQ.40D", Earlier);
    chmod((dir + "/log/CQ.40D").c_str(), 0444);
    if (access((dir + "/log/CQ.40D").c_str(), W_OK) != 0) {  // as root every file is writable
        RunResult r = run_on_log(dir, "torvak", {"log/cq"});
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.err.ends_with("torvak: LOG/CQ.40D: " + std::string(std::strerror(EACCES)) + "\n"))
            << r.err;
        EXPECT_EQ(read_file(dir + "/log/CQ.40D"), Earlier);
    }
    EXPECT_EQ(names_in(dir + "/log"), (std::set<std::string>{"CQ.40D", "CQ.ALD", "CQ.XBL", "cq.txt"}));
}

// A signal while a report is being written: the run dies by the signal, its new file goes
// with it, and each report is the earlier one or whole. Every signal whose default ends a
// run, in the mode that writes longest; a few in each other mode and on a page. Returns
// false when the run ended before the signal came.
bool signal_in_a_report(const std::string& log, const char* program, const char* args, int sig) {
    std::string dir = folder_with_earlier_reports(log);
    std::string script = "cd '" + dir + "' && ulimit -c 0 && { bin/" + program + " " + args +
                         " log >/dev/null 2>&1 & pid=$!; "
                         "while ! ls -A | grep -q '\\.new$'; do kill -0 $pid 2>/dev/null || break; done; "
                         "kill -" +
                         std::to_string(sig) + " $pid; wait $pid; echo $? > status; }";
    EXPECT_EQ(std::system(script.c_str()), 0);
    std::string status = read_file(dir + "/status");
    unlink((dir + "/status").c_str());
    if (status == "0\n") return false;
    EXPECT_EQ(status, std::to_string(128 + sig) + "\n") << program << " " << args << ": died by " << sig;
    std::set<std::string> expected = {"bin", "log.txt"};
    for (const std::string& ext : report_extensions()) expected.insert("LOG" + ext);
    EXPECT_EQ(names_in(dir), expected) << program << " " << args << " signal " << sig;
    for (const std::string& ext : report_extensions()) {
        std::string bytes = read_file(dir + "/LOG" + ext);
        EXPECT_TRUE(bytes == Earlier || bytes.ends_with(ext == ".HTM" ? "</html>\n" : "\r\n"))
            << program << " LOG" << ext << " signal " << sig;
    }
    return true;
}

TEST(WholeReports, EverySignalThatEndsTheRunLeavesNoNewFile) {
    const std::string log = big_log(400000);
    struct Case {
        const char* program;
        const char* args;
        std::vector<int> signals;
    };
    const std::vector<Case> cases = {
        {"veb",
         "",
         {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF}},
        {"torvak", "", {SIGPIPE, SIGQUIT}},
        {"meskar", "", {SIGPIPE, SIGUSR1}},
        {"fenro", "", {SIGPIPE, SIGXCPU}},
        {"veb", "-HTML", {SIGPIPE, SIGALRM}},
    };
    int signalled = 0, runs = 0;
    for (const Case& c : cases)
        for (int sig : c.signals) {
            ++runs;
            signalled += signal_in_a_report(log, c.program, c.args, sig) ? 1 : 0;
        }
    if (signalled == 0) GTEST_SKIP() << "every run ended before its signal came";
    EXPECT_GT(signalled, runs / 2);
}

// A run whose standard output is a pipe that closes (fenro log | head -1) leaves nothing
// behind, and a run after one killed outright clears the new file that one left.
TEST(WholeReports, NoNewFileStaysAfterAClosedPipeOrAKilledRun) {
    std::string dir = folder_with_earlier_reports(big_log(200000));
    std::string script =
        "cd '" + dir + "' && bin/fenro log -STDOUT < log.txt 2>/dev/null | head -c 10 >/dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::set<std::string> expected = {"bin", "log.txt"};
    for (const std::string& ext : report_extensions()) expected.insert("LOG" + ext);
    EXPECT_EQ(names_in(dir), expected);
    // a stray of a process that no longer runs, and one of a process that does
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    char stray[64], alive[64];
    std::snprintf(stray, sizeof stray, ".torvak-%08lx-00.new", static_cast<unsigned long>(gone));
    std::snprintf(alive, sizeof alive, ".torvak-%08lx-00.new", static_cast<unsigned long>(getppid()));
    write_file(dir + "/" + stray, "half a report");
    write_file(dir + "/" + alive, "another run's report, being written");
    RunResult r = run_on_log(dir, "veb", {"log"});
    ASSERT_EQ(r.status, 0) << r.err;
    expected.insert(alive);
    EXPECT_EQ(names_in(dir), expected);
}

// The new file's name is short and of one length: a report name as long as the system
// takes is written, and a replaced report keeps the earlier one's permissions.
TEST(WholeReports, ALongReportNameIsWrittenAndKeepsItsPermissions) {
    std::string dir = make_work_dir();
    std::string stem(240, 'q');
    std::string upper(240, 'Q');
    write_file(dir + "/" + stem + ".txt", narrow_line("JA1ABC", "7") + narrow_line("JA2XYZ", "14"));
    write_file(dir + "/" + upper + ".ALD", Earlier);
    chmod((dir + "/" + upper + ".ALD").c_str(), 0600);
    RunResult r = run_on_log(dir, "veb", {stem});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir + "/" + upper + ".ALD"), Earlier);
    struct stat st;
    ASSERT_EQ(stat((dir + "/" + upper + ".ALD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

/* ==== hostile input ==== */

struct Hostile {
    const char* what;
    std::string log;
    const char* program;
    std::vector<std::string> args;
    bool may_fail;  // an invalid-line message is a fine end for this input
};

TEST(HostileInput, EveryInputEndsWithAReportOrAMessage) {
    std::mt19937 rng(99);
    std::string binary(1 << 20, '\0');
    for (char& c : binary) c = char(rng());
    std::string lead_bytes;
    for (int b = 0x81; b <= 0xFC; ++b)
        if (b <= 0x9F || b >= 0xE0) lead_bytes += narrow_line(std::string("QA1AB") + char(b), "7");
    const Hostile cases[] = {
        {"50 MB in one line", std::string(50 << 20, 'x'), "veb", {"log"}, false},
        {"only Ctrl-Z", std::string(1000, '\x1a'), "torvak", {"log"}, false},
        {"only CRs", std::string(1 << 20, '\r'), "meskar", {"log"}, false},
        {"only NUL bytes", std::string(1 << 20, '\0'), "fenro", {"log"}, false},
        {"random binary, sorted", binary, "veb", {"log"}, false},
        {"random binary, check lists", binary, "torvak", {"log", "-ZEROPOINT"}, true},
        {"every Shift-JIS lead byte as the letter, grouped", lead_bytes, "meskar", {"log"}, true},
        {"every Shift-JIS lead byte as the letter, ungrouped",
         lead_bytes,
         "torvak",
         {"log", "-NOLAST"},
         false},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", c.log);
        RunResult r = run_on_log(dir, c.program, c.args);
        if (c.may_fail && r.status == 255) {
            EXPECT_NE(r.err.find(sjis("不当な行です。")), std::string::npos) << r.err.substr(0, 300);
        } else {
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
        }
    }
}

TEST(HostileInput, ClosedStandardOutputIsAnError) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", narrow_line("QA1ABC", "7"));
    RunSpec job = spec_for(dir, "veb");
    job.stdin_path = dir + "/log.txt";
    job.close_stdout = true;
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\nveb: stdout: " + std::string(std::strerror(EBADF)) + "\n");
}

TEST(HostileInput, ReverseSortedLogUnderASmallStack) {
    std::string log;
    for (int i = 200000; i > 0; --i) {
        char call[16];
        std::snprintf(call, sizeof call, "JA%d%c%c%c", i % 9 + 1, 'A' + i / 676 % 26, 'A' + i / 26 % 26,
                      'A' + i % 26);
        log += narrow_line(call, "7");
    }
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    for (const char* program : Modes) {
        SCOPED_TRACE(program);
        RunSpec job = spec_for(dir, program, {"log", "-NOWARN"});
        job.stack_kb = 256;
        RunResult r = run_program(job);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    }
}

#ifndef TORVAK_SANITIZED  // the sanitizers reserve more address space than the limit allows
TEST(HostileInput, LogLargerThanMemoryEndsWithTheMemoryMessage) {
    std::string log;
    for (int i = 0; i < 600000; ++i) log += narrow_line("JA1ABC", "7", 1, 12, 20, i % 10000);
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunSpec job = spec_for(dir, "veb", {"log"});
    job.memory_mb = 48;
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.err.ends_with(sjis("\nveb: メモリオーバー\n"))) << r.err.substr(0, 300);
}
#endif

}  // namespace
