// The program against hostile streams and names: standard streams closed at
// start, look-alike files and folders beside the log, a file-size limit, both
// output streams sent to one file, and a log cut short while it is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Every report a run left in dir, with its name.
std::string reports(const std::string& dir, const std::string& stem) {
    std::string all;
    for (const std::string& ext : report_extensions())
        if (file_exists(dir + "/" + stem + ext)) all += ext + "\n" + read_file(dir + "/" + stem + ext);
    return all;
}

// A log of 500 stations, each worked three times on each of four bands: many warnings in
// every mode that warns.
std::string repeating_log(int n) {
    const char* bands[] = {"3.5", "7", "14", "21"};
    std::string log = "; a remark\n";
    for (int i = 0; i < n; ++i) {
        int k = i % 500;
        char call[16];
        std::snprintf(call, sizeof call, "QA%d%c%c", k % 10, 'A' + k / 10 % 26, 'A' + k / 260);
        log += narrow_line(call, bands[i / 500 % 4], 1, 12, 20, i % 10000);
    }
    return log;
}

TEST(ClosedStreams, NoReportTakesTheirPlace) {
    std::string log = repeating_log(6000);
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        std::string normal = make_work_dir(), closed = make_work_dir();
        write_file(normal + "/log.txt", log);
        write_file(closed + "/log.txt", log);
        RunResult want = run_on_log(normal, program, {"log", "-CALLORDER"});
        RunSpec job = spec_for(closed, program, {"log", "-CALLORDER"});
        job.close_stderr = true;
        RunResult got = run_program(job);
        EXPECT_EQ(got.status, want.status);
        if (std::strcmp(program, "veb") != 0) {
            EXPECT_GT(want.err.size(), 16384u);  // more than a buffer of warnings
        }
        EXPECT_EQ(reports(closed, "LOG"), reports(normal, "LOG"));
    }
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunSpec job = spec_for(dir, "veb");
    job.close_stdin = true;
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "veb: stdin: " + std::string(std::strerror(EBADF)) + "\n");
    EXPECT_EQ(r.out, "");
}

// A shared folder: the user's own contest/cq2026.txt, and beside it a CONTEST/ made by
// someone else, with a log of its own and a report name linked to the user's start-up file.
TEST(LookAlikeNames, WhatTheUserTypedWins) {
    std::string dir = make_work_dir();
    for (const char* folder : {"/contest", "/CONTEST", "/home"}) mkdir((dir + folder).c_str(), 0777);
    std::string mine = "; mine\n" + narrow_line("QA1MIN", "7"),
                theirs = "m mkdir -p PWNED;#\n" + narrow_line("QZ9BAD", "7");
    write_file(dir + "/contest/cq2026.txt", mine);
    write_file(dir + "/CONTEST/CQ2026.TXT", theirs);
    write_file(dir + "/home/bashrc", "safe\n");
    ASSERT_EQ(symlink((dir + "/home/bashrc").c_str(), (dir + "/CONTEST/CQ2026.ALD").c_str()), 0);
    for (const std::string& arg : {dir + "/contest/cq2026", std::string("contest/cq2026")}) {
        SCOPED_TRACE(arg);
        RunResult r = run_on_log(dir, "veb", {arg});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir + "/contest/CQ2026.ALD"), crlf(mine));
        EXPECT_EQ(read_file(dir + "/home/bashrc"), "safe\n");
        unlink((dir + "/contest/CQ2026.ALD").c_str());
    }
    // A typed name still finds the log in whatever case it was saved.
    for (const char* saved : {"cq2026.txt", "CQ2026.TXT", "Cq2026.Txt"}) {
        SCOPED_TRACE(saved);
        std::string d = make_work_dir();
        write_file(d + "/" + saved, mine);
        RunResult r = run_on_log(d, "veb", {"cq2026"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(d + "/CQ2026.ALD"), crlf(mine));
    }
}

TEST(FileSizeLimit, EndsTheRunWithTheReportsMessage) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", repeating_log(6000));
    RunSpec job = spec_for(dir, "meskar", {"log", "-NOWARN"});
    job.file_size_kb = 8;
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(
        r.err.ends_with("\nWriting LOG.80D ...meskar: LOG.80D: " + std::string(std::strerror(EFBIG)) + "\n"))
        << r.err;
}

// Sent to one file, standard error and standard output keep the order in which they were
// written: the reading's warnings, then the reports.
TEST(OneFileForBoth, KeepsTheOrderOfWriting) {
    std::string log = repeating_log(6000);
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", log);
        RunSpec job = spec_for(dir, program, {"-STDOUT", "-CALLORDER"});
        job.stdin_path = dir + "/log.txt";
        RunResult apart = run_program(job);
        ASSERT_EQ(apart.status, 0);
        if (std::strcmp(program, "veb") != 0) {
            EXPECT_GT(apart.err.size(), 16384u);
        }
        job.merge_stderr = true;
        RunResult both = run_program(job);
        EXPECT_EQ(both.status, 0);
        EXPECT_EQ(both.err, "");
        EXPECT_TRUE(both.out == apart.err + apart.out) << both.out.substr(0, 200);
    }
}

TEST(ShrinkingLog, EndsWithTheReadErrorMessage) {
    const std::string logs[] = {
        repeating_log(20000),
        "<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<COMMENT:1000000>" +
            std::string(1000000, 'x') + "<EOR>\n",  // cut inside the data of an ADIF field
        [] {  // cut just where a short value is looked at whole: its tag is read, its value not
            const std::string record =
                "<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<COMMENT:200>" +
                std::string(200, 'x') + "<EOR>\n";
            // The first read takes the buffer's 2^18 + 255 bytes; the COMMENT tag stands 150
            // bytes before its end, 59 bytes into its record.
            std::string log = "<EOH>\n" + std::string((1 << 18) + 255 - 150 - 59 - 6, 'x');
            for (int i = 0; i < 400; ++i) log += record;
            return log;
        }(),
    };
    for (const std::string& log : logs) {
        SCOPED_TRACE(log.substr(0, 20));
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", log);
        RunSpec job = spec_for(dir, "torvak", {"log"});
        job.wrapper = {FAULT_RUN_BIN, "shrink", "1"};
        RunResult r = run_program(job);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.err.ends_with("torvak: LOG.TXT: " + std::string(std::strerror(EIO)) + "\n")) << r.err;
        EXPECT_EQ(reports(dir, "LOG"), "");
    }
}

}  // namespace
