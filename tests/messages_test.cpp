// Every diagnostic, byte for byte. The expected texts are written here in
// their readable form and converted to Shift-JIS by the C library.
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "harness.h"
#include "run/run_state.h"

namespace {

struct MessageCase {
    const char* what;
    void (*say)();
    std::string text;
    int status;
};

TEST(Messages, EachWritesItsExactBytesAndEndsOrGoesOn) {
    const MessageCase cases[] = {
        {"invalid line", [] { fail_invalid_line("12  20  0830 QA1ABC 7MHz"); },
         sjis("\nMESKAR: 不当な行です。\n12  20  0830 QA1ABC 7MHz\n"), 255},
        {"memory", [] { fail_memory(); }, sjis("\nMESKAR: メモリオーバー\n"), 255},
        {"expanded memory", [] { fail_ems_memory(); },
         sjis("\nMESKAR: EMSメモリオーバー (-NOEMSでお試しください) \n"), 255},
        {"duplicate", [] { warn_duplicate("QA1ABC"); }, sjis("\nMESKAR: 重複コールサイン: QA1ABC\n"), 0},
        {"duplicate band", [] { warn_duplicate_band("QA1ABC", "3.5"); },
         sjis("MESKAR: 重複コールサイン: QA1ABC (3.5 MHz)\n"), 0},
        {"duplicate longer than a line", [] { warn_duplicate(std::string(300, 'Q').c_str()); },
         sjis("\nMESKAR: 重複コールサイン: ") + std::string(300, 'Q') + "\n", 0},
        {"duplicate band longer than a line",
         [] { warn_duplicate_band(std::string(300, 'Q').c_str(), "3.5"); },
         sjis("MESKAR: 重複コールサイン: ") + std::string(300, 'Q') + " (3.5 MHz)\n", 0},
        {"file",
         [] {
             errno = ENOENT;
             fail_file("LOG.TXT");
         },
         "MESKAR: LOG.TXT: " + std::string(std::strerror(ENOENT)) + "\n", 255},
    };
    std::strcpy(message_state.program_name, "MESKAR");
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run_in_child(c.say);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.text);
    }
}

TEST(Messages, MissingLogIsNamedUnderEveryProgramName) {
    std::string dir = make_work_dir();
    const char* names[][2] = {{"torvak", "torvak"},
                              {"meskar", "meskar"},
                              {"veb", "veb"},
                              {"fenro", "fenro"},
                              {"MESKAR.EXE", "MESKAR"}};
    for (auto [program, shown] : names) {
        SCOPED_TRACE(program);
        RunResult r = run_on_log(dir, program, {"x"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, std::string(shown) + " (TORVAK ver 1.1)\n\n" + shown +
                             ": X.TXT: " + std::strerror(ENOENT) + "\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

namespace {

// A log's control bytes echoed in a message: to a terminal each shows as "^" and a letter
// (ESC as "^["), so that a log cannot clear the screen or retitle the window; to a file or
// a pipe they go as they are.
TEST(Messages, ALogsControlBytesShowOnATerminalAndPassToAFile) {
    static const std::string Line = "12  20  0830 QA1ABC \x1b[2J\x1b]0;X\x07 7\t1";
    static const std::string Call = "QA\x1b[1A";
    struct Case {
        bool terminal;
        std::string line, call;
    };
    for (const Case& c :
         {Case{true, "12  20  0830 QA1ABC ^[[2J^[]0;X^G 7\t1", "QA^[[1A"}, Case{false, Line, Call}}) {
        SCOPED_TRACE(c.terminal ? "a terminal" : "a file");
        std::strcpy(message_state.program_name, "MESKAR");
        message_state.stderr_terminal = c.terminal;
        RunResult invalid = run_in_child([] { fail_invalid_line(Line.c_str()); });
        EXPECT_EQ(invalid.err, sjis("\nMESKAR: 不当な行です。\n") + c.line + "\n");
        RunResult repeat = run_in_child([] { warn_duplicate(Call.c_str(), Call.size()); });
        EXPECT_EQ(repeat.err, sjis("\nMESKAR: 重複コールサイン: ") + c.call + "\n");
        RunResult skipped = run_in_child(
            [] { warn_contact_call(nullptr, 7, Text::NoLetterEnd, Call.data(), Call.size(), false); });
        EXPECT_NE(skipped.err.find(c.call + "\n"), std::string::npos) << skipped.err;
    }
    message_state.stderr_terminal = false;
}

// Standard error speaks UTF-8 when the locale named is not installed but its name says
// UTF-8, as over ssh from a desktop whose locale the machine lacks; a log named "MYLOG."
// is the file MYLOG, as on DOS.
TEST(Messages, AnUninstalledUtf8LocaleStillGetsUtf8AndANameEndingInADotHasNoExtension) {
    std::string dir = make_work_dir();
    for (const auto& [locale, text] :
         std::vector<std::pair<std::string, std::string>>{{"xx_YY.UTF-8", "交信がありません"},
                                                          {"xx_YY.utf8", "交信がありません"},
                                                          {"xx_YY.ISO-8859-1", sjis("交信がありません")}}) {
        write_file(dir + "/empty.adi", "<EOH>\n");
        RunSpec job = spec_for(dir, "torvak-import", {"empty.adi"});
        job.locale = locale;
        RunResult r = run_program(job);
        EXPECT_NE(r.err.find(text), std::string::npos) << locale << ": " << r.err;
    }
    write_file(dir + "/mylog", narrow_line("QA1ABC", "7"));
    RunResult r = run_on_log(dir, "veb", {"mylog."});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir + "/MYLOG.ALD"));
}

}  // namespace
