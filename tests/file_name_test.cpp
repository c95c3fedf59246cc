#include "dos/file_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "harness.h"

namespace {

std::string resolved(const std::string& name) {
    char out[4200];
    EXPECT_TRUE(dos_resolve(name.c_str(), out, sizeof out));
    return out;
}

TEST(FileNames, EachComponentMatchesIgnoringCaseExactFirstElseFirstInByteOrder) {
    std::string d = make_work_dir();
    mkdir((d + "/Old.Dir").c_str(), 0777);
    write_file(d + "/Old.Dir/log.txt", "");
    write_file(d + "/cq.txt", "");
    write_file(d + "/CQ.TXT", "");  // exact match wins
    write_file(d + "/lOg.TxT", "");
    write_file(d + "/Log.txt", "");  // "L" sorts before "l"
    const std::pair<std::string, std::string> cases[] = {
        {"/OLD.DIR/LOG.TXT", "/Old.Dir/log.txt"},
        {"/CQ.TXT", "/CQ.TXT"},
        {"/cq.txt", "/cq.txt"},
        {"/Cq.Txt", "/CQ.TXT"},
        {"/LOG.TXT", "/Log.txt"},
        {"/OLD.DIR/LOG.40D", "/Old.Dir/LOG.40D"},  // a new file keeps its spelling
        {"/NONE/LOG.TXT", "/NONE/LOG.TXT"},
        {"/OLD.DIR/../CQ.TXT", "/Old.Dir/../CQ.TXT"},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolved(d + name), d + want);
    }
}

TEST(FileNames, ProgramNameIsTheLastComponentCutAtItsLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/meskar", "meskar"}, {"MESKAR.EXE", "MESKAR"},
        {"./veb.v2.exe", "veb.v2"},          {"fenro", "fenro"},
        {"dir.d/torvak", "torvak"},          {"", ""},
    };
    for (auto [path, want] : cases) {
        char out[64];
        ASSERT_TRUE(dos_program_name(path, out, sizeof out));
        EXPECT_STREQ(out, want);
    }
}

}  // namespace
