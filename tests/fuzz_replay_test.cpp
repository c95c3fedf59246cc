// The fuzz corpus (seeds and every input that ever found a fault) replayed
// through the fuzz targets' bodies, so that a fixed fault stays fixed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A scratch log that cannot be written (a full /tmp) is no finding: the input is passed
// over, not aborted on. The log's place is taken by a folder for the test.
TEST(FuzzCorpus, AnInputWhoseLogCannotBeWrittenIsPassedOver) {
    const std::string log = "/tmp/TORVAK-FUZZ-" + std::to_string(getpid()) + "/LOG.TXT";
    const std::string input = "\x01QSO: 7020 CW 2026-12-20 2102 JA1ZLO 599 10M QA1ABC 599 28H\n";
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    testing::internal::CaptureStderr();
    fuzz_import(data, input.size());  // the scratch folder exists from here on
    unlink(log.c_str());
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    for (auto body : {fuzz_whole_run, fuzz_reader, fuzz_import}) body(data, input.size());
    rmdir(log.c_str());
    testing::internal::GetCapturedStderr();
}

}  // namespace
