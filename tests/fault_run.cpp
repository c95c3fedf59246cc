// fault_run heap|write N PROGRAM-PATH ARG...: runs the program in this process
// as PROGRAM-PATH ARG... would run, with its N-th heap request refused (heap)
// or its N-th write of a report or of standard output failing as on a full
// disk (write). Built for the tests only.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "run/run.h"

int main(int argc, char** argv) {
    bool heap = argc > 3 && std::strcmp(argv[1], "heap") == 0;
    bool write = argc > 3 && std::strcmp(argv[1], "write") == 0;
    if (!heap && !write) {
        std::fputs("usage: fault_run heap|write N PROGRAM-PATH [ARG...]\n", stderr);
        return 2;
    }
    std::uint64_t n = std::strtoull(argv[2], nullptr, 10);
    (heap ? dos_refuse_heap_at : dos_fail_write_at) = n;
    return torvak_main(argc - 3, argv + 3);
}
