// Faults injected into whole runs: every heap request refused in turn, every
// write failed in turn, and hostile input at the process level. Each run must
// end with its report or with one of the program's own messages and status
// 255: never a crash, a hang, or a report that silently misses data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char* const Modes[] = {"torvak", "meskar", "veb", "fenro"};

std::map<std::string, std::string> reports_in(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& ext : report_extensions())
        if (file_exists(dir + "/LOG" + ext)) files[std::string("LOG") + ext] = read_file(dir + "/LOG" + ext);
    return files;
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
            int n = 1;
            for (; n < 10000; ++n) {
                std::string dir = make_work_dir();
                write_file(dir + "/log.txt", SampleLog);
                RunResult r = faulty_run(dir, program, kind, n);
                if (r.status == 0) {  // fewer requests than n: the run is whole
                    EXPECT_EQ(reports_in(dir), reports_in(full));
                    break;
                }
                ASSERT_EQ(r.status, 255) << "request " << n << ": " << r.err;
                ASSERT_TRUE(r.err.ends_with(memory)) << "request " << n << ": " << r.err;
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
            std::string dir = make_work_dir();
            write_file(dir + "/log.txt", SampleLog);
            RunResult r = faulty_run(dir, program, "write", n);
            if (r.status == 0) {
                EXPECT_EQ(reports_in(dir), whole);
                break;
            }
            ASSERT_EQ(r.status, 255) << r.err;
            std::size_t at = r.err.rfind(std::string(program) + ": LOG.");
            ASSERT_NE(at, std::string::npos) << r.err;
            std::string failed = r.err.substr(at + std::strlen(program) + 2, 7);
            EXPECT_TRUE(r.err.ends_with(failed + ": " + std::strerror(ENOSPC) + "\n")) << r.err;
            for (const auto& [name, bytes] : reports_in(dir)) {
                if (name == failed) continue;
                EXPECT_EQ(bytes, whole[name]) << name << " after write " << n;
            }
        }
        EXPECT_EQ(n, int(whole.size()) + 1);  // one write a report: each failed in turn
    }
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
