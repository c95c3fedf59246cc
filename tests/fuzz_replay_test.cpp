// The fuzz corpus (seeds and every input that ever found a fault) replayed
// through the fuzz targets' bodies, so that a fixed fault stays fixed.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "harness.h"

namespace {

std::vector<std::string> inputs(const std::string& target) {
    std::string dir = std::string(TORVAK_SOURCE_DIR) + "/fuzz/corpus/" + target;
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

TEST(FuzzCorpus, ReplaysThroughEveryTarget) {
    struct Target {
        const char* name;
        void (*body)(const std::uint8_t*, std::size_t);
    };
    const Target targets[] = {
        {"run", fuzz_whole_run}, {"reader", fuzz_reader}, {"orders", fuzz_orders}, {"import", fuzz_import}};
    for (const Target& t : targets) {
        std::vector<std::string> files = inputs(t.name);
        EXPECT_FALSE(files.empty()) << t.name;
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            std::string bytes = read_file(f);
            testing::internal::CaptureStderr();
            t.body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            testing::internal::GetCapturedStderr();
        }
    }
}

}  // namespace
