// The expanded-memory text store over the emulated manager: set-up, records,
// the move descriptor, faults, and whole runs that must match the shipped
// program byte for byte.
#include "store/ems.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dos/ems_driver.h"
#include "emm_emulation.h"
#include "harness.h"
#include "index/index_state.h"
#include "messages/messages.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/store_state.h"
#include "store/text_store.h"

namespace {

// The state under test lives in globals, so start() clears it and runs the set-up in this very
// process, and TearDown clears it again for the next test. A test may call start() repeatedly,
// because emm_install first drops the allocations of the emulation before it.
struct EmsTest : testing::Test {
    void start(int free_pages, std::uint32_t flags = 0) {
        run = RunState{};
        store = StoreState{};
        index_state = IndexState{};
        store.pool = PoolState{};
        // The error texts expected below begin with this name, as in "VEB: ".
        std::strcpy(message_state.program_name, "VEB");
        run.options = flags;
        hand_out_settings();
        // The manager has to be in place before ems_setup, whose outcome depends on the pages it
        // finds free.
        emm_install(free_pages);
        ems_setup(flags);
    }
    void TearDown() override {
        emm_uninstall();
        // emm_uninstall zeroes the counts of moves but leaves these two switches alone; left set,
        // they would spoil moves in a later test.
        emm_spoil_write = emm_fail_read_from = 0;
        run = RunState{};
        store = StoreState{};
        index_state = IndexState{};
    }
};

TEST_F(EmsTest, SetUpTakesUpTo256PagesAndNeedsSixteen) {
    struct Case {
        int free;
        std::uint32_t flags;
        std::uint16_t pages;
        std::uint32_t capacity;
    };
    // One page short of sixteen gives no store at all. 16 pages of 16384 bytes make 262144, and
    // 1000 free pages are cut to 256, which make 4194304. With NOEMS the free pages are left
    // untaken.
    const Case cases[] = {
        {-1, 0, 0, 0}, {15, 0, 0, 0}, {16, 0, 16, 262144}, {1000, 0, 256, 4194304}, {1000, opt::NOEMS, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        start(c.free, c.flags);
        EXPECT_EQ(store.ems_pages, c.pages);
        EXPECT_EQ(store.ems_capacity, c.capacity);
        emm_uninstall();
    }
}

// A reference is the byte offset of the record: "QA1ABC" takes 1 + 6 bytes, so the empty text
// lands at 7 and, being a lone length byte, puts the third at 8.
TEST_F(EmsTest, RecordsAreALengthByteAndAtMost255Bytes) {
    start(16);
    ASSERT_EQ(store.ems_pages, 16);
    TextRef first = store_text("QA1ABC");
    TextRef second = store_text("");
    std::string long_text(300, 'x');
    // Index 254 is the last byte that is kept, so a cut one byte too early would lose the y.
    long_text[254] = 'y';
    TextRef third = store_text(long_text.c_str());
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 7u);
    EXPECT_EQ(third, 8u);
    EXPECT_EQ(store.ems_write_pos, 8u + 256u);
    EXPECT_EQ(fetch_text(third), long_text.substr(0, 255));
    const char* a = fetch_text(first);
    EXPECT_STREQ(a, "QA1ABC");
    const char* b = fetch_text(second);
    EXPECT_EQ(a, b);  // one buffer: the second text has replaced the first
    EXPECT_STREQ(b, "");
}

// 1024 records of 1 + 255 bytes fill the 262144 bytes exactly. The last one must still be
// accepted, and one more byte of text must not.
TEST_F(EmsTest, RecordEndingAtTheEndIsStoredAndTheNextEndsTheRun) {
    start(16);
    std::string text(255, 'r');
    for (int i = 0; i < 1024; ++i) store_text(text.c_str());  // 1024 records of 256 bytes
    EXPECT_EQ(store.ems_write_pos, store.ems_capacity);
    EXPECT_EQ(fetch_text(1023u * 256u), text);
    // Run in a child because the full store ends the process, with status 255.
    RunResult r = run_in_child([] { store_text("A"); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, sjis("\nVEB: EMSメモリオーバー (-NOEMSでお試しください) \n"));
}

// The check is asked for by EMSDEBUG. It reports the offset of the bad record, 7 for the second
// one, and the third is stored regardless.
TEST_F(EmsTest, ReadBackCheckReportsASpoiledRecordAndGoesOn) {
    start(16, opt::EMSDEBUG);
    // Storing a text takes two moves, the length byte and then the characters: moves 1 and 2 are
    // the first record, 3 and 4 the second.
    emm_spoil_write = 4;  // the text bytes of the second record
    RunResult r = run_in_child([] {
        store_text("QA1ABC");
        store_text("QB1ABC");
        store_text("QC1ABC");
        std::fprintf(stderr, "stored\n");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "EMS Error at 7\nstored\n");
}

// A refused read ends the run with the plain out-of-memory message, not the one for a full store
// that suggests -NOEMS.
TEST_F(EmsTest, FailedFetchIsOutOfMemory) {
    start(16);
    TextRef ref = store_text("QA1ABC");
    emm_fail_read_from = 2;  // the length byte comes back, the text does not
    RunResult r = run_in_child([&] { fetch_text(ref); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, sjis("\nVEB: メモリオーバー\n"));
}

// Kept outside the test because record_move is a plain function with no other way to hand the
// bytes over.
std::vector<unsigned char> seen_descriptor;
// Takes the place of the manager and copies the 18 bytes of the descriptor: 4 of length, 7 for the
// source from byte 4, 7 for the destination from byte 11.
void record_move(EmsRegs* regs, EmsSregs* sregs) {
    const unsigned char* d = dos_near_pointer(sregs->ds, regs->si);
    seen_descriptor.assign(d, d + 18);
    regs->ax = 0x8000;  // refused: the move still advances the cursor
}

TEST_F(EmsTest, MoveDescriptorIsFilledAsTheStandardLaysItOut) {
    start(-1);
    EmsCall saved = ems_call;
    ems_call = record_move;
    char buffer[8];
    EmsArea area{7, 0, 16};
    for (std::int16_t direction : {std::int16_t(1), std::int16_t(2)}) {
        SCOPED_TRACE(direction);
        area.offset = 3 * 16384 + 5;  // page 3, offset 5 within it
        // The count may exceed the 8 bytes of the buffer because record_move moves nothing. 70000
        // is 11170h, more than 16 bits hold, so the upper half of the length is tested too.
        EXPECT_EQ(ems_move(direction, &area, buffer, 70000), 0u);
        EXPECT_EQ(area.offset, 3u * 16384 + 5 + 70000);  // advanced all the same
        const unsigned char* d = seen_descriptor.data();
        // Direction 1 stores, with conventional memory as the source; direction 2 fetches, and the
        // two sides change places.
        const unsigned char* conventional = d + (direction == 1 ? 4 : 11);
        const unsigned char* expanded = d + (direction == 1 ? 11 : 4);
        const unsigned char length[] = {0x70, 0x11, 0x01, 0x00};  // 70000
        const unsigned char area_side[] = {1, 7, 0, 5, 0, 3, 0};  // type, handle, offset, page
        EXPECT_EQ(std::memcmp(d, length, 4), 0);
        EXPECT_EQ(std::memcmp(expanded, area_side, 7), 0);
        EXPECT_EQ(conventional[0], 0);  // conventional memory, handle 0
        EXPECT_EQ(conventional[1] | conventional[2], 0);
        // Many segment and offset pairs name the same address, so the pair is resolved and the
        // pointers compared, not the raw bytes.
        EXPECT_EQ(dos_near_pointer(std::uint16_t(conventional[5] | conventional[6] << 8),
                                   std::uint16_t(conventional[3] | conventional[4] << 8)),
                  reinterpret_cast<unsigned char*>(buffer));
    }
    area.offset = 11;
    EXPECT_EQ(ems_move(3, &area, buffer, 4), 0u);  // no such direction: nothing happens
    EXPECT_EQ(area.offset, 11u);
    ems_call = saved;
}

TEST_F(EmsTest, EmulatedManagerRefusesWithTheStandardsStatusCodes) {
    start(-1);
    // Installed after start(-1), whose set-up found no manager, so that all 16 pages are still
    // free for the calls made here.
    emm_install(16);
    EmsRegs regs{};
    EmsSregs sregs{};
    regs.ax = 0x4300;
    regs.bx = 17;
    ems_call(&regs, &sregs);
    EXPECT_EQ(regs.ax >> 8, 0x88);  // more pages than are free
    // AX is loaded anew because the status came back in its high byte.
    regs.ax = 0x4300;
    regs.bx = 16;
    ems_call(&regs, &sregs);
    ASSERT_EQ(regs.ax >> 8, 0);
    // Offset 16380 leaves 4 bytes in page 0, so the other 6 of the 10 fall in page 1.
    EmsArea area{regs.dx, 16380, 16};
    char out[10] = "ACROSS-PG", back[10] = {};
    EXPECT_EQ(ems_move(1, &area, out, 10), 10u);  // a region across a page boundary
    // The store has advanced the offset to 16390, so it is set back before reading.
    area.offset = 16380;
    EXPECT_EQ(ems_move(2, &area, back, 10), 10u);
    EXPECT_STREQ(back, "ACROSS-PG");
    // Four bytes remain before the end of page 15, and five are asked for.
    area.offset = 16 * 16384 - 4;
    EXPECT_EQ(ems_move(1, &area, out, 5), 0u);  // past the handle's last page: 93h
    EXPECT_EQ(store.ems_regs.ax >> 8, 0x93);
    EmsArea stranger{99, 0, 16};
    EXPECT_EQ(ems_move(2, &stranger, back, 1), 0u);  // no such handle: 83h
    EXPECT_EQ(store.ems_regs.ax >> 8, 0x83);
    EXPECT_EQ(ems_release(99), -1);
    EXPECT_EQ(ems_release(area.handle), 0);
}

/* ==== whole runs ==== */

std::map<std::string, std::string> files_in(const std::string& dir) {
    // Maps names to contents, so comparing two maps catches a missing, an extra and a differing
    // file alike. Dot entries and "bin" are left out.
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && std::strcmp(e->d_name, "bin") != 0)
            files[e->d_name] = read_file(dir + "/" + e->d_name);
    closedir(d);
    return files;
}

// With `pages` empty the program is started directly; otherwise emm_run starts it with that many
// emulated pages.
RunResult run_with(const std::string& dir, const std::string& pages, const std::string& program,
                   const std::vector<std::string>& args, const std::string& stdin_path = "") {
    RunSpec job = spec_for(dir, program, args);
    job.stdin_path = stdin_path;
    if (!pages.empty()) job.wrapper = {EMM_RUN_BIN, pages};
    return run_program(job);
}

TEST(ExpandedMemoryRuns, ReportsAreTheSameAsFromTheShippedProgram) {
    std::string sjis_line = narrow_line("JA1ABC", "7");
    // The two characters take four bytes in Shift-JIS, so the columns after them stay where they
    // were.
    sjis_line.replace(40, 4, sjis("東京"));
    // Padded to 280 bytes with its newline, beyond the 255 a record can hold.
    std::string long_line = narrow_line("JH1XYZ/P", "14");
    long_line.pop_back();
    long_line += std::string(280 - long_line.size(), '#') + "\n";
    const std::string logs[] = {
        read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.txt"),
        "; " + sjis("メモ") + "\n" + sjis_line + long_line + narrow_line("JA1ABC", "14", 0) + "m memo\n",
        narrow_line("7J1ABC", "21", 0) + narrow_line("7J1ABC", "28") + std::string(254, 'z') + "\n",
    };
    for (const std::string& log : logs) {
        for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
            for (const std::vector<std::string>& args :
                 std::vector<std::vector<std::string>>{{"log"}, {"log", "-PORTABLE", "-ZEROPOINT"}}) {
                SCOPED_TRACE(std::string(program) + " " + args.back() + " on a log of " +
                             std::to_string(log.size()));
                // Separate folders keep the report files of the two runs apart for the comparison.
                std::string plain = make_work_dir(), ems = make_work_dir();
                write_file(plain + "/log.txt", log);
                write_file(ems + "/log.txt", log);
                RunResult a = run_with(plain, "", program, args);
                RunResult b = run_with(ems, "1000", program, args);
                EXPECT_EQ(a.status, b.status);
                EXPECT_EQ(a.out, b.out);
                EXPECT_EQ(a.err, b.err);
                EXPECT_EQ(files_in(plain), files_in(ems));
                // The same log once more, now through standard input and with the report on
                // standard output.
                RunResult c = run_with(plain, "", program, {"-STDOUT"}, plain + "/log.txt");
                RunResult d = run_with(ems, "1000", program, {"-STDOUT"}, ems + "/log.txt");
                EXPECT_EQ(c.out, d.out);
                EXPECT_EQ(c.err, d.err);
            }
        }
    }
}

TEST(ExpandedMemoryRuns, DebugFiguresOnStandardError) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", narrow_line("JA1ABC", "7"));
    const std::string rest = "Reading LOG.TXT\n\nWriting LOG.ALD ...Total 1\n";
    // The first figure counts the pages free before the store takes its share, which stops at 256.
    RunResult r = run_with(dir, "512", "veb", {"log", "-EMSDEBUG"});
    EXPECT_EQ(r.err, "veb (TORVAK ver 1.1)\n\nfree_pages: 512\nlog_pages: 256 (4194304 bytes)\n" + rest);
    r = run_with(dir, "512", "veb", {"log", "-EMSDEBUG", "-NOEMS"});
    EXPECT_EQ(r.err, "veb (TORVAK ver 1.1)\n\nEMS isn't used\n" + rest);
    r = run_on_log(dir, "veb", {"log", "-EMSDEBUG"});  // the shipped program finds no manager
    EXPECT_EQ(r.err, "veb (TORVAK ver 1.1)\n\nEMS isn't used\n" + rest);
}

TEST(ExpandedMemoryRuns, FullAreaEndsTheRun) {
    std::string log;
    // At least 300000 bytes of log against the 262144 that 16 pages hold.
    for (int i = 0; log.size() < 300000; ++i)
        log += narrow_line("JA1AB" + std::string(1, char('A' + i % 26)), "7");
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunResult r = run_with(dir, "16", "veb", {"log"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.err.ends_with(sjis("\nveb: EMSメモリオーバー (-NOEMSでお試しください) \n")))
        << r.err.substr(0, 100);
    // The same log goes through without expanded memory, so it was the full area that ended the
    // run above.
    EXPECT_EQ(run_with(dir, "16", "veb", {"log", "-NOEMS"}).status, 0);
}

}  // namespace
