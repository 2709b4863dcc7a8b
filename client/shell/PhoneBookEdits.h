#pragma once
// The system phone book travels in files of its own (.rub), never in a saved
// configuration: its confirmed edits that no file holds and the exchange has not
// taken are work of their own, asked about before a road drops them.
#include <functional>

class QWidget;

namespace net {

// Whether to send them (only when send is given; it runs the send), to save them to
// a phone-book file (through the editors' part of the main window), or to drop them.
// False when the user cancelled, or said "Sì" and they are still neither sent nor
// saved: the road stops, and the edits stay.
bool QueryPhoneBookEdits(QWidget *parent, const std::function<void()> &send = {});

} // namespace net
