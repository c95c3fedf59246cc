// The check itself: every contact of every entrant's log matched with the
// other side's, each log's clock corrected, and each contact given its class.
#pragma once

#include "cross/cross_state.h"

/// Classes every contact of every log read (cross_settle_logs first) and counts each
/// log's classes and points.
void cross_check();
/// Whether the exchange received in one contact is the one the other side logged as
/// sent, under the run's settings (signal reports only with rst; numbers within serial).
bool same_exchange(const StoredExchanges& got, const StoredExchanges& sent, const CrossSettings& s);
/// Whether two calls are within `most` character edits (a letter changed, added, left
/// out, or two side by side turned round).
bool within_edits(const char* a, std::size_t an, const char* b, std::size_t bn, int most);
/// A contact's time by the common clock: its log's corrected.
inline std::int32_t common_minute(const CrossContact& c) { return c.minute - at(cross.logs, c.log).offset; }
