#pragma once
// The system phone book travels in files of its own (.rub), never in a saved
// configuration: its confirmed edits that no file holds and the exchange has not
// taken are work of their own, asked about before a road drops them. They belong to
// the exchange they were made on (CConfigModel::PhoneBookOwner): only that one is
// offered them.
#include "model/ExchangeIdentity.h"

#include <QString>
#include <functional>

class QWidget;

namespace net {

// Whether to send them (only when send is given and connected, what the exchange the
// session is logged into said of itself, is known to be the edits' own: exchangeid::
// Compare), to save them to a phone-book file (through the editors' part of the main
// window), or to drop them. A send that did not take them all asks again. False when the
// user cancelled, or said "Sì" and they are still neither sent nor saved: the road stops,
// and the edits stay. With send given and the exchange another one, or one not known to
// be theirs, the question says why and offers only the file.
bool QueryPhoneBookEdits(QWidget *parent, const std::function<void()> &send = {},
                         const exchangeid::Identity &connected = {});

// The same for the session as it stands: logged in with the main password, the exchange
// is asked who it is (AskConnectedExchange; keepSession: a login's receive follows)
// and the send is the transfer dialog with the phone book's box alone ticked; otherwise
// only the file is offered. Asks nothing when no edit waits.
bool QueryPhoneBookEditsOfSession(QWidget *parent, bool keepSession = false);

// Only the send, before a road drops the link ("Connetti" over a connection): offered
// when the edits are the connected exchange's. "No", or nothing to offer, goes on (the
// road asks about the file later); false for "Annulla", or a "Sì" whose send did not
// take them and the user then cancelled.
bool OfferPhoneBookEditsBeforeDisconnect(QWidget *parent);

} // namespace net
