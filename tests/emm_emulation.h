// An emulated LIM EMS 4.0 expanded-memory manager over host memory, for the
// tests and emm_run: functions 40h, 42h, 43h, 45h and 57h/00h, with the
// standard's status codes for what it refuses.
#pragma once

#include <cstdint>

/// Installs the emulation with `free_pages` unallocated pages; a negative count leaves
/// the host's "no manager" in place.
void emm_install(int free_pages);
/// Puts the host's "no manager" back and forgets every allocation.
void emm_uninstall();

/// Faults for tests: the n-th move into expanded memory (counted from 1) stores one wrong
/// byte; every move out of expanded memory from the n-th on fails. 0: none.
extern int emm_spoil_write;
extern int emm_fail_read_from;
