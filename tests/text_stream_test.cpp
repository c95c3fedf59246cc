/*
 * Checks the text reader and writer against real files in fresh work directories. The reading
 * tests hand raw bytes to one helper, which saves them, reads them back piece by piece and returns
 * the pieces for comparison. The writing test goes the other way, comparing the bytes on disk with
 * the calls that made them, then repeats a write on a full device, first on the bare stream and
 * then through the report functions in a child process.
 */
#include "dos/text_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "report/sheet.h"
#include "run/run_state.h"

namespace {

// A piece that ended at a newline gets "\n" put back, so a cut line and a finished one compare
// differently.
std::vector<std::string> pieces_of(const std::string& bytes) {
    std::string dir = make_work_dir();
    write_file(dir + "/in", bytes);
    TextIn* in = text_open_read((dir + "/in").c_str(), nullptr);
    EXPECT_NE(in, nullptr);
    std::vector<std::string> pieces;
    Piece piece;
    while (text_read(in, &piece) > 0)
        pieces.push_back(std::string(piece.text, piece.len) + (piece.newline ? "\n" : ""));
    text_close_read(in);
    return pieces;
}

TEST(TextIn, ReadsPiecesAsDosReadsAText) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> pieces;
    };
    // The literal with Ctrl-Z is split because \x1a would otherwise take the following c as a
    // third hex digit. The NUL case passes its length, 6, since a plain literal would stop at the
    // NUL.
    const Case cases[] = {
        {"CRs vanish anywhere", "a\r\rb\r\nc\n", {"ab\n", "c\n"}},
        {"Ctrl-Z ends the input",
         "a\nb\x1a"
         "c\nd\n",
         {"a\n", "b"}},
        {"last line without newline", "a\nbc", {"a\n", "bc"}},
        {"254 characters come whole", std::string(254, 'x') + "\n", {std::string(254, 'x') + "\n"}},
        {"longer lines come in 255-byte pieces",
         std::string(300, 'y') + "\n",
         {std::string(255, 'y'), std::string(45, 'y') + "\n"}},
        {"empty input", "", {}},
        {"a NUL byte ends the text of its read", std::string("a\0b\nc\n", 6), {"a\n", "c\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pieces_of(c.bytes), c.pieces);
    }
}

// Lines are scanned many bytes at a time: a special byte or a newline at any place in
// a line, on either side of where one scan step ends and the next begins, with the
// input ending soon after the line or going on.
TEST(TextIn, FindsSpecialBytesAnywhereInALine) {
    for (std::string next : {std::string("next\n"), std::string(40, 'n') + "\n"})
        for (std::size_t k = 0; k < 40; ++k) {
            SCOPED_TRACE(std::to_string(k) + " then " + next);
            std::string x(40, 'x'), before(k, 'x'), after = "\n" + next;
            EXPECT_EQ(pieces_of(before + after), (std::vector<std::string>{before + "\n", next}));
            EXPECT_EQ(pieces_of(x.substr(0, k) + "\r" + x.substr(k) + after),
                      (std::vector<std::string>{x + "\n", next}));
            std::vector<std::string> to_ctrl_z;
            // With k = 0 Ctrl-Z is the first byte, and the expected result is no piece at all, not
            // an empty one.
            if (k > 0) to_ctrl_z.push_back(before);
            EXPECT_EQ(pieces_of(x.substr(0, k) + "\x1a" + x.substr(k) + after), to_ctrl_z);
            // Text after the NUL is lost but the line's newline still counts: k = 3 gives "xxx\n",
            // then the next line.
            EXPECT_EQ(pieces_of(x.substr(0, k) + std::string(1, '\0') + x.substr(k) + after),
                      (std::vector<std::string>{before + "\n", next}));
        }
}

TEST(TextOut, WritesEachNewlineAsCrLfAndCatchesAFullDisk) {
    std::string dir = make_work_dir();
    TextOut* out = text_create((dir + "/OUT.TXT").c_str(), nullptr);
    ASSERT_NE(out, nullptr);
    // The && chain runs the calls in order and closes last. The five spaces expected before 12 are
    // three for the width of -3 and two that pad 12 to width 4.
    EXPECT_TRUE(out_text(out, "a\nb") && out_spaces(out, -3) && out_number(out, 12, 4) &&
                out_write(out, "\n", 1) && out_close(out));
    EXPECT_EQ(read_file(dir + "/OUT.TXT"), "a\r\nb     12\r\n");

    // The stream says so; the report's writer ends the run with the file's message.
    symlink("/dev/full", (dir + "/FULL.40D").c_str());
    TextOut* full = text_create((dir + "/FULL.40D").c_str(), nullptr);
    ASSERT_NE(full, nullptr);
    errno = 0;
    // The short write still succeeds; the device's refusal shows only at the close, so a caller
    // must check that result too.
    EXPECT_TRUE(out_text(full, "x\n"));
    EXPECT_FALSE(out_close(full));
    EXPECT_EQ(errno, ENOSPC);
    std::strcpy(message_state.program_name, "TORVAK");
    // A failed close_report ends its process with status 255, so it runs in a child to keep the
    // test alive.
    RunResult r = run_in_child([&] {
        TextOut* report = text_create((dir + "/FULL.40D").c_str(), nullptr);
        if (report == nullptr) return;
        put_text(report, "x\n");
        close_report(report);
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "TORVAK: " + dir + "/FULL.40D: " + std::strerror(ENOSPC) + "\n");
}

}  // namespace
