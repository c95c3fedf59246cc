// fault_run heap|small-heap|write|shrink N PROGRAM-PATH ARG...: runs the program
// in this process as PROGRAM-PATH ARG... would run, with its N-th heap request
// refused (heap; small-heap with the index's limits made small, so that a small
// log takes the paths of a large one), its N-th write of a report or of standard
// output failing as on a full disk (write), or the log cut to half of what has
// been read of it, as another program might cut it, after its N-th read
// (shrink). Built for the tests only.
#ifndef _WIN32
#include <limits.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/heap.h"
#include "dos/text_stream.h"
#include "index/station_index.h"
#include "run/run.h"

#ifndef _WIN32  // the Windows build injects heap and write faults only
static std::uint64_t shrink_at, reads, bytes_read;

static std::ptrdiff_t shrinking_read(int fd, void* buf, std::size_t n) {
    std::ptrdiff_t got = read(fd, buf, n);
    if (got > 0) bytes_read += std::uint64_t(got);
    if (++reads == shrink_at) {
        char path[PATH_MAX];
        ssize_t k = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        if (k < 0 || truncate((path[k] = '\0', path), off_t(bytes_read / 2)) != 0) std::abort();
    }
    return got;
}
#endif

int main(int argc, char** argv) {
    const char* mode = argc > 3 ? argv[1] : "";
    std::uint64_t n = argc > 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
    if (std::strcmp(mode, "heap") == 0 || std::strcmp(mode, "small-heap") == 0) {
        dos_refuse_heap_at = n;
        if (mode[0] == 's') index_limits = {64, 16, 2, 3, 16, 2};
    } else if (std::strcmp(mode, "write") == 0) {
        dos_fail_write_at = n;
#ifndef _WIN32
    } else if (std::strcmp(mode, "shrink") == 0) {
        shrink_at = n;
        dos_read = shrinking_read;
#endif
    } else {
        std::fputs("usage: fault_run heap|small-heap|write|shrink N PROGRAM-PATH [ARG...]\n", stderr);
        return 2;
    }
    return torvak_main(argc - 3, argv + 3);
}
