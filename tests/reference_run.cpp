// reference_run PROGRAM-PATH ARG...: runs the program in this process as
// PROGRAM-PATH ARG... would run, but with the station index filed as plain
// unbalanced search trees, the behaviour the index must reproduce byte for
// byte. Built for the tests and the benchmark only.
#include <cstdio>

#include "reference_index.h"
#include "run/run.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: reference_run PROGRAM-PATH [ARG...]\n", stderr);
        return 2;
    }
    install_reference_index();
    return torvak_main(argc - 1, argv + 1);
}
