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
