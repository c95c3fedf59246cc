// TORVAK: check lists, dupe sheets, the sorted log and the multi-band report
// of an amateur-radio contest log. Installed under the names TORVAK, MESKAR,
// VEB and FENRO, it takes its default mode from the name it was called by.
#include "run/run.h"

int main(int argc, char** argv) { return torvak_main(argc, argv); }
