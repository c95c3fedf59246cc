// emm_run PAGES PROGRAM-PATH ARG...: runs the program in this process as
// PROGRAM-PATH ARG... would run, with an emulated expanded-memory manager of
// PAGES free pages installed ("none": no manager). Built for the tests only.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emm_emulation.h"
#include "run/run.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: emm_run PAGES|none PROGRAM-PATH [ARG...]\n", stderr);
        return 2;
    }
    int pages = std::strcmp(argv[1], "none") == 0 ? -1 : std::atoi(argv[1]);
    emm_install(pages);
    return torvak_main(argc - 2, argv + 2);
}
