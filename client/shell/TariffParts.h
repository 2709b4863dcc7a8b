#pragma once
// The tariffs sit above this library: they register their part of the main window
// before the window is created (the call-log and tariff sheet of command 1007 and its
// navigator item, the tariff file fetched from the server PC after a reception or sent
// there after a transfer, the tariff data saved to a file at closing). Without it the
// window has no tariff item, fetches and sends nothing, and a save does not happen.
#include <QIcon>
#include <functional>

class QWidget;

namespace net {

struct TariffParts {
    // The picture of the navigator's "Gestione Log" item.
    std::function<QIcon()> logTariffIcon;
    // Runs the call-log and tariff sheet modally.
    std::function<void(QWidget *parent)> runLogTariffSheet;
    // Copies the tariff file from the server PC into the model; false only when the
    // copy or the file failed (told to the user). A missing file is no failure.
    std::function<bool(QWidget *parent)> fetchFromServer;
    // Copies the model's tariff data to the server PC; true when it arrived there.
    std::function<bool(QWidget *parent)> sendToServer;
    // The tariff data written to a file the user picks; false when cancelled or not written.
    std::function<bool(QWidget *parent)> saveAs;
};

// Returns the former parts.
TariffParts SetTariffParts(TariffParts parts);
const TariffParts &GetTariffParts();
// Before the tariff file fetched from the server PC replaces tariff data not saved:
// whether to save it first (Sì), or drop it (No). False when the user cancelled, or
// the save did not happen: nothing is to be fetched.
bool QueryReplaceTariffs(QWidget *parent);

} // namespace net
