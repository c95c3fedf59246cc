#include "store/ems.h"

#include <cstdio>

#include "run/messages.h"

void ems_setup() {
    run.ems_pages = has_option(opt::NOEMS) ? 0 : 256;
    run.ems_pages = 0;  // no expanded-memory manager on this host
    if (has_option(opt::EMSDEBUG) && run.ems_pages == 0) {
        std::fputs("EMS isn't used\n", stderr);
        run.options &= ~opt::EMSDEBUG;
    }
}

void ems_teardown() {}

TextRef ems_store_text(const char*) { fail_ems_memory(); }

const char* ems_fetch_text(TextRef) { fail_memory(); }
