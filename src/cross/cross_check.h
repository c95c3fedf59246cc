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
/// Where an exchange's parts after its signal report begin: 1 when the first is one.
int past_rst(const Field* part, int n);
/// Whether two calls are within `most` character edits (a letter changed, added, left
/// out, or two side by side turned round).
bool within_edits(const char* a, std::size_t an, const char* b, std::size_t bn, int most);

/// Digests of a contact's exchanges, such that under the default settings (no --rst, no
/// --serial) an exchange received is the one sent exactly when the sent one's digest
/// equals the received one's, or its digest without a trailing transmitter number (a
/// digit alone). 0: no exchange at all, which matches any.
void exchange_digests(const Exchange& sent, const Exchange& rcvd, std::uint32_t* sent_digest,
                      std::uint32_t* rcvd_digest, std::uint32_t* rcvd_short_digest);
