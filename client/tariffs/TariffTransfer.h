#pragma once
// The tariff data between the configuration model, the tariff file and the server
// PC: what the main window does at connection and at closing, and what the
// program-data dialog does after a transfer when its tariff box is ticked and the
// login has the main password.
// The model's providers change only after a fetched file was read whole.
#include <QString>

class QWidget;

namespace net {

namespace tariffs {

// "Tariffazione.trf": the file's name on the server PC.
QString ServerTariffFileName();
// The same name in the per-user TmpFile folder, where copies come and go.
QString TemporaryTariffFilePath();

// Writes the model's tariff data (district prefix, configured flag, providers) to
// the temporary file and copies it to the server PC. True when it arrived there.
bool SendTariffFileToServer(QWidget *parent);

enum class FetchResult {
    Loaded,      // the model holds the server PC's tariff data
    NotOnServer, // the server PC has no tariff file: nothing changed
    Failed,      // the copy or the file failed (told to the user): nothing changed
};
// Copies the tariff file from the server PC and reads it into the model: the
// providers are replaced, the configured flag follows the file, the tables are
// expanded. The temporary copies are deleted afterwards.
FetchResult FetchTariffFileFromServer(QWidget *parent);

// A tariff file the user picks to open or to save ("Tariffazione (*.trf)", default
// extension "trf"); empty when cancelled.
QString ChooseTariffFile(bool save, QWidget *parent);

// The model's tariff data written to a file the user picks (the main window's
// closing, after the user chose to save them). False when the dialog was cancelled
// or the file not written; then the window stays open.
bool SaveTariffFileAs(QWidget *parent);

} // namespace tariffs

} // namespace net
