#pragma once
// Asks the exchange behind the logged-in server who it is (model/ExchangeIdentity: what
// the session can know of that).
#include "model/ExchangeIdentity.h"

namespace net {

// The session's login command, then when its programming was created ("*920#"), its
// firmware version ("*910#") and its boards ("*HW#"), then "*EXIT#" unless the session is
// to stay open (a login's receive follows it). Each step is tried three times, kAskExchangeAttemptMs
// apart, in an event loop of its own; the wait cursor shows meanwhile. What was not
// answered (a silent or busy server, a refused login or question) stays empty, and so
// does all of it when the server's line to the exchange went or came back meanwhile.
exchangeid::Identity AskConnectedExchange(bool keepSession);

constexpr int kAskExchangeAttemptMs = 5000;

} // namespace net
