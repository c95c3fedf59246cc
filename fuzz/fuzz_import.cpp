// libFuzzer entry point; the body is shared with the test suite's corpus replay.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_import(data, size);
    return 0;
}
