/*
 * Holds the one shared record, zero-filled until the run sets it.
 */
#include "report/report_state.h"

ReportState report_state;
