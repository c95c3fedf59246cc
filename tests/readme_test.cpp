// The README shows what the commands write: each sample report in it is the
// start (and, after "...", the end) of the file its command writes from the
// sample log, so a change of the reports or of the sample cannot leave it stale.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST(Readme, SampleReportsAreWhatTheirCommandsWrite) {
    std::string readme = read_file(std::string(TORVAK_SOURCE_DIR) + "/README.md");
    std::string log = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.txt");
    // "(`meskar cq2026`, `CQ2026.40D`)...:", a blank line, then the sample in a block.
    const std::regex sample(
        R"(\(`(torvak|meskar|veb|fenro)\s+cq2026`, `(CQ2026\.\w+)`\)[^:]*:\n\n```\n([^`]*)```)");
    int seen = 0;
    for (std::sregex_iterator m(readme.begin(), readme.end(), sample), end; m != end; ++m, ++seen) {
        std::string program = (*m)[1], report = (*m)[2];
        SCOPED_TRACE(program + " " + report);
        std::string dir = make_work_dir();
        write_file(dir + "/cq2026.txt", log);
        RunResult r = run_on_log(dir, program, {"cq2026"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> want = lines_of((*m)[3]),
                                 got = lines_of(utf8_of_sjis(read_file(dir + "/" + report)));
        want.pop_back();  // the block's last line end
        auto cut = std::find(want.begin(), want.end(), "...");
        std::vector<std::string> head(want.begin(), cut), tail(cut == want.end() ? cut : cut + 1, want.end());
        ASSERT_GE(got.size(), head.size() + tail.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(head.size())), head);
        EXPECT_EQ(std::vector<std::string>(got.end() - long(tail.size()), got.end()), tail);
    }
    EXPECT_EQ(seen, 3);  // the check list, the dupe sheet and the multi-band list
}

}  // namespace

namespace {

// The worked example of torvak-cross: each report shown is the whole file the command
// writes from the three logs of examples/contest.
TEST(Readme, CrossExampleIsWhatItsCommandWrites) {
    std::string readme = read_file(std::string(TORVAK_SOURCE_DIR) + "/README.md");
    std::string dir = make_work_dir();
    std::string cmd = "mkdir -p '" + dir + "/examples' && cp -r '" + TORVAK_SOURCE_DIR +
                      "/examples/contest' '" + dir + "/examples/'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_NE(readme.find("build/release/torvak-cross --out checked examples/contest\n"), std::string::npos);
    RunResult r = run_on_log(dir, "torvak-cross", {"--out", "checked", "examples/contest"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex sample(R"(\(`torvak-cross examples/contest`, `([\w.]+)`\) writes:\n\n```\n([^`]*)```)");
    int seen = 0;
    for (std::sregex_iterator m(readme.begin(), readme.end(), sample), end; m != end; ++m, ++seen) {
        std::string report = (*m)[1];
        SCOPED_TRACE(report);
        EXPECT_EQ(lines_of(read_file(dir + "/checked/" + report)), lines_of((*m)[2]));
    }
    EXPECT_EQ(seen, 3);
    std::string table = read_file(dir + "/checked/CHECKED.TSV");
    EXPECT_NE(readme.find(table.substr(0, table.find('\n', table.find('\n') + 1) + 1)), std::string::npos);
}

}  // namespace
