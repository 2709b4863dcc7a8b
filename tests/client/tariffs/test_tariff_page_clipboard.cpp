// The tariff page's clipboard and its provider commands: providers, tables and
// prefixes copied and pasted through the popup menus, a provider exported and
// imported as CSV, known places added, the printout and the sheet's launcher.
#include "platform/core/ProcessWide.h"
#include "PageTestSupport.h"
#include "client/tariffs/PrefissiDlg.h"
#include "client/tariffs/ProviderCsv.h"
#include "client/tariffs/TariffPrint.h"
#include "client/tariffs/TariffFile.h"
#include "client/tariffs/TariffSheet.h"
#include "client/tariffs/TariffTransfer.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/PrintDialog.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinter>

using namespace net;

using namespace tarifftest;
using P = CPageFasceProvider;

namespace {

// Reduces a provider list to its names in list order, so that one comparison checks count, order
// and naming together.
QStringList names(const tariffs::ProviderList &list)
{
    QStringList out;
    for (const ProviderRecord *p : list)
        out << p->name;
    return out;
}

// Each test of this fixture starts with the page open and a single provider, Alfa with access
// prefix 1055, at row 0. The base SetUp has to come first, since open() and addProvider() work on
// what it prepares.
class TariffClipboard : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        open();
        addProvider("Alfa", "1055");
    }
};

// Follows one copied provider through both ways of pasting. With no line selected a new record is
// appended under the first free numbered name; with a line selected that record is overwritten
// except for its name. The single band added to Alfa is the marker that shows the nested tables
// travel with the copy.
TEST_F(TariffClipboard, ProvidersArePastedUnderFreeNamesOrOverTheSelectedOne)
{
    page->CurrentProvider()->tables[0]->bands[2] << band(8, 0, 9, 0, 1, 2);
    popup(P::IDC_PROVIDERS, 0, P::ID_COPY);
    // Nothing has been copied yet, so the menu has no "Incolla". After the copy, a popup off the
    // lines offers "Incolla" but drops the two entries that need a provider under the pointer.
    EXPECT_EQ(lastMenu, (QStringList{"Copia", "Esporta Alfa", "Importa"}));

    // Nothing selected: appended as Alfa_1, then Alfa_2.
    clickOutside(P::IDC_PROVIDERS);
    // Row -1 opens the popup outside the lines, and the click before it has dropped the selection.
    // With Alfa still selected the paste would go over it instead of appending.
    popup(P::IDC_PROVIDERS, -1, P::ID_PASTE);
    EXPECT_EQ(lastMenu, (QStringList{"Incolla", "Importa"}));
    popup(P::IDC_PROVIDERS, -1, P::ID_PASTE);
    EXPECT_EQ(names(page->Providers()), (QStringList{"Alfa", "Alfa_1", "Alfa_2"}));
    EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), (QStringList{"Alfa", "Alfa_1", "Alfa_2"}));
    // The copies take fresh numbers instead of repeating Alfa's: Alfa is 1, Alfa_1 is 2, Alfa_2 is
    // 3, which leaves 4 as the next one to give out.
    EXPECT_EQ(page->Providers()[2]->number, 3);
    EXPECT_EQ(page->nextProvider, 4);
    EXPECT_EQ(page->Providers()[2]->accessPrefix, "1055");
    EXPECT_EQ(bandTexts(page->Providers()[2]->tables[0], 2), QStringList{"08:00-09:00"});

    // A selected provider keeps its name and place and takes the rest.
    addProvider("Beta", "1033");
    // Row 3 is Beta, after Alfa, Alfa_1 and Alfa_2. Its own 1033 must give way to the copied 1055.
    popup(P::IDC_PROVIDERS, 3, P::ID_PASTE);
    const ProviderRecord *beta = page->Providers()[3];
    EXPECT_EQ(beta->name, "Beta");
    EXPECT_EQ(beta->accessPrefix, "1055");
    EXPECT_EQ(bandTexts(beta->tables[0], 2), QStringList{"08:00-09:00"});
    EXPECT_EQ(page->CurrentProvider(), beta);
    EXPECT_EQ(page->saved, 0);
}

// A leading minus marks an excluded prefix, and it has to survive both routes: the prefix
// clipboard, which is text, and the table clipboard, which carries entries and bands. The two are
// independent, so copying a table does not disturb prefixes copied earlier.
TEST_F(TariffClipboard, TablesAndPrefixesKeepTheirExclusions)
{
    addTable("Estero");
    // The entries are written straight into the record, behind the widgets. Estero is row 2
    // because a new provider already has two tables of its own.
    page->CurrentTable()->entries = QStringList{"02", "-00", "06"};
    page->CurrentTable()->bands[0] << band(8, 0, 9, 0, 1, 2);
    clickLine(P::IDC_TABLES, 2);
    // The lines 02 and the red 00.
    clickLine(P::IDC_PREFIXES, 0);
    ctrlClickLine(P::IDC_PREFIXES, 1);
    popup(P::IDC_PREFIXES, 1, P::ID_COPY);
    // Each copied entry is followed by a comma, the last one included, and the minus stays in the
    // text. The unselected 06 is left out.
    EXPECT_EQ(page->PrefixClipboard(), "02,-00,");

    popup(P::IDC_TABLES, 2, P::ID_COPY);
    // With no table line selected the copy is appended under a free name.
    list(P::IDC_TABLES)->clearSelection();
    popup(P::IDC_TABLES, -1, P::ID_PASTE);
    popup(P::IDC_TABLES, -1, P::ID_PASTE);
    const ProviderRecord *alfa = page->CurrentProvider();
    // Two initial tables, Estero and its two pasted copies make five.
    ASSERT_EQ(alfa->tables.size(), 5);
    EXPECT_EQ(alfa->tables[3]->name, "Estero_1");
    EXPECT_EQ(alfa->tables[4]->name, "Estero_2");
    EXPECT_EQ(alfa->tables[4]->entries, (QStringList{"02", "-00", "06"}));
    // A pasted table gets an id of its own, here 5 for the fifth table, and does not keep the id
    // of the table it was copied from.
    EXPECT_EQ(alfa->tables[4]->tableId, 5);

    addTable("Vuota");
    // The prefix clipboard still holds the two entries taken before the table copy, so the empty
    // table receives 02 and -00 but not 06.
    popup(P::IDC_PREFIXES, -1, P::ID_PASTE);
    EXPECT_EQ(lastMenu, QStringList{"Incolla"});
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"02", "-00"}));
    EXPECT_EQ(lines(list(P::IDC_PREFIXES)), (QStringList{"02", "-00"}));

    // Over a selected table: its own name stays, entries and bands follow the copy.
    clickLine(P::IDC_TABLES, 5);
    // The paste replaces the entries and does not merge them: the table held 02 and -00, and ends
    // with exactly the three of Estero, without duplicates.
    popup(P::IDC_TABLES, 5, P::ID_PASTE);
    EXPECT_EQ(page->CurrentTable()->name, "Vuota");
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"02", "-00", "06"}));
    EXPECT_EQ(bandTexts(page->CurrentTable(), 0), QStringList{"08:00-09:00"});
}

// A round trip through a file: the export must match what ProviderCsv::Export gives for the
// record, and importing it again must yield an equal table under a free name. A malformed file
// must then leave the list as it was.
TEST_F(TariffClipboard, AProviderGoesOutAsCsvAndComesBack)
{
    addTable("Mobili");
    page->CurrentTable()->entries = QStringList{"3", "-38"};
    const QString file = dir.filePath("alfa.csv");
    // nextFiles queues the answers for the file dialogs, so the path must be there before the
    // popup command opens one.
    nextFiles << file;
    popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT);
    EXPECT_EQ(lastFileRequest.fileName, "Alfa");
    EXPECT_EQ(lastFileRequest.defaultExtension, "csv");
    EXPECT_EQ(lastFileRequest.filter, "Valori separati da virgola (*.csv)|*.csv||");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ProviderCsv::Export(*page->Providers()[0]));

    // Set to saved by hand so that the zero expected after the import can only come from the
    // import itself.
    page->saved = 1;
    nextFiles << file;
    popup(P::IDC_PROVIDERS, 0, P::ID_IMPORT);
    EXPECT_EQ(names(page->Providers()), (QStringList{"Alfa", "Alfa_1"}));
    // Index 2 is Mobili, behind the two tables each new provider starts with.
    EXPECT_EQ(page->Providers()[1]->tables[2]->entries, (QStringList{"3", "-38"}));
    EXPECT_EQ(page->saved, 0);
    EXPECT_EQ(page->CurrentProvider()->name, "Alfa"); // the import does not become current

    // A file with a time that cannot be: told where, nothing added.
    QFile bad(dir.filePath("rotto.csv"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\nGamma;;T;;25:00;26:00;1;1\r\n");
    // Closing flushes the buffered text to disk; the import opens the file by name and would
    // otherwise find it incomplete.
    bad.close();
    nextFiles << bad.fileName();
    testsupport::clearMessageBoxes();
    popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT);
    EXPECT_EQ(page->Providers().size(), 2);
    ASSERT_EQ(testsupport::messageBoxTexts().size(), 1);
    EXPECT_TRUE(testsupport::messageBoxTexts()[0].startsWith("Riga 3, campo 5:"))
        << testsupport::messageBoxTexts()[0].toStdString();
}

// An unclosed quote swallows everything up to the end of the file, separators and line breaks
// included. The message must still name the place where the quote was opened, not the end where
// the lack is noticed.
TEST_F(TariffClipboard, AQuoteNeverClosedRefusesTheFileNamingItsLine)
{
    const QByteArray header = QByteArray(ProviderCsv::kHeaderLine1) + "\r\n" + ProviderCsv::kHeaderLine2 + "\r\n";
    const struct {
        QByteArray body;
        QString message;
    } cases[] = {
        {"\"Tele Net;1055;Locali;0522;08:00;18:00;10,00;1,50\r\n;;Nazionali;0\r\n;;;-00\r\n",
         "Riga 3, campo 1: le virgolette aperte non sono chiuse. Nessun provider è stato importato."},
        {"Tele Net;1055;Locali;0522;08:00;18:00;10,00;1,50\r\n;;\"Nazionali;0\r\n;;;-00\r\n",
         "Riga 4, campo 3: le virgolette aperte non sono chiuse. Nessun provider è stato importato."},
    };
    for (const auto &c : cases) {
        QFile csv(dir.filePath("virgolette.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(header + c.body);
        csv.close();
        testsupport::clearMessageBoxes();
        nextFiles << csv.fileName();
        popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.message});
        EXPECT_EQ(names(page->Providers()), QStringList{"Alfa"});
        EXPECT_EQ(lines(list(P::IDC_PROVIDERS)), QStringList{"Alfa"});
    }
}

// Runs the same refusals through both readers: a named pipe, a file one byte over the limit and a
// file without read permission. Each must give exactly one message and leave the providers alone,
// after which a good file must still be read.
TEST_F(TariffClipboard, OnlyRegularFilesOfTheirFormatsSizeAreOpenedFromTheFileDialog)
{
    // The page's two readers: "Apri" a tariff file, "Importa" a provider.
    const QString trf = dir.filePath("tariffe.trf");
    // Written while Alfa is the only provider. Beta is added afterwards, so opening this file
    // visibly replaces the list and brings it back to Alfa alone.
    ASSERT_EQ(WriteTariffFile(trf, "0522", 1, page->Providers()), 1);
    const QString csv = dir.filePath("alfa.csv");
    nextFiles << csv;
    popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT);
    ASSERT_TRUE(QFile::exists(csv));
    addProvider("Beta");
    page->saved = 1; // "Apri" asks nothing

    // The order of the two rows matters. The trf row ends with Alfa alone, and the csv row starts
    // from there, so its import of Alfa becomes Alfa_1 beside it.
    const struct {
        const char *extension;
        qint64 limit;
        std::function<void()> pick;
        QString tooLarge;            // the message for a file past the limit
        QStringList namesAfterAGood; // the providers once the real file is read
    } roads[] = {
        {"trf",
         TariffFile::kMaxFileSize,
         [&] { click(P::IDC_OPEN); },
         "Il file è troppo grande.", // not damaged: it is no further read
         {"Alfa"}},
        {"csv",
         ProviderCsv::kMaxFileSize,
         [&] { popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT); },
         "Il file è troppo grande.",
         {"Alfa", "Alfa_1"}},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.extension);
        const QString fifoPath = dir.filePath(QStringLiteral("pipe.%1").arg(road.extension));
        testsupport::FifoWatch fifo(fifoPath);
        ASSERT_TRUE(fifo.Made());
        QFile big(dir.filePath(QStringLiteral("big.%1").arg(road.extension)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(road.limit + 1)); // sparse
        big.close();
        const QStringList before = names(page->Providers());
        // A good file the user may not read: the system's reason is said.
        const QString good = dir.filePath(
            QStringLiteral("%1.%2").arg(road.extension == QLatin1String("trf") ? "tariffe" : "alfa", road.extension));
        const QString locked = dir.filePath(QStringLiteral("chiuso.%1").arg(road.extension));
        // The locked file is a copy of a good one, so its content cannot be the cause of the
        // refusal. The copy is made before read access is taken away.
        ASSERT_TRUE(QFile::copy(good, locked));
        testsupport::UnreadableFile unreadable(locked);
        // The first element spells out std::pair, which fixes the element type of the list; the
        // braced ones after it convert to that type.
        for (const auto &[path, message] :
             {std::pair{fifoPath, QStringLiteral("Tipo di file errato")},
              {big.fileName(), QString(road.tooLarge)},
              {locked, QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason())}}) {
            testsupport::clearMessageBoxes();
            nextFiles << path;
            road.pick();
            EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{message});
            EXPECT_EQ(names(page->Providers()), before);
        }
        EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";
        testsupport::clearMessageBoxes();
        nextFiles << good;
        road.pick();
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList());
        EXPECT_EQ(names(page->Providers()), road.namesAfterAGood);
    }
}

// The pickers run in an order that feeds itself: the save creates the file that is then opened,
// and the export creates the one that is then imported. Both folders must exist before the first
// write.
TEST_F(TariffClipboard, EachFileDialogOpensInTheFolderItsKindWasLastPickedIn)
{
    testsupport::FileDialogProbe probe;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("tariffe")) && QDir().mkpath(dir.filePath("provider")));
    const QString trf = dir.filePath("tariffe/t.trf");
    const QString csv = dir.filePath("provider/alfa.csv");
    const struct {
        const char *picker;
        std::function<void()> open;
        QString file;
    } pickers[] = {
        {"Salva", [&] { click(P::IDC_SAVE); }, trf},
        {"Apri", [&] { click(P::IDC_OPEN); }, trf},
        {"Esporta", [&] { popup(P::IDC_PROVIDERS, 0, P::ID_EXPORT); }, csv},
        {"Importa", [&] { popup(P::IDC_PROVIDERS, -1, P::ID_IMPORT); }, csv},
    };
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.picker);
        // Set again in each round, because an earlier step may have left the page unsaved and
        // opening a tariff file would then ask first.
        page->saved = 1;
        probe.answer = p.file;
        p.open();
        // The first opening picks a file and so sets the folder. The second is answered with
        // nothing, which cancels it, and serves only to record the folder offered.
        probe.answer.clear();
        p.open();
        EXPECT_EQ(probe.offered, QFileInfo(p.file).absolutePath());
    }
    pickers[0].open(); // the provider files' folder is not the tariff files'
    EXPECT_EQ(probe.offered, dir.filePath("tariffe"));
}

// Places already in the table must not be offered again, whether they stand there by name or by
// digits, and the chosen place is entered under its name, as an exclusion when that mode is on.
TEST_F(TariffClipboard, KnownPlacesAreAddedByName)
{
    CConfigModel &model = theConfigModel();
    model.ClearKnownPrefixes();
    for (const auto &[name, digits] : {std::pair{"Milano", "02"}, {"Roma", "06"}, {"Bologna", "051"}, {"Torino", "011"}})
        model.GetKnownPrefixes().append(new KnownPrefix{name, digits});
    addTable("Citta");
    // Roma is present by name and as an exclusion, Bologna by its digits 051. Both count as
    // present, which leaves Milano and Torino to offer.
    page->CurrentTable()->entries = QStringList{"-Roma", "051"};
    clickLine(P::IDC_TABLES, 2);

    QStringList offered;
    // The dialog is modal, so the click that opens it returns only once it has ended. The
    // responder must be installed beforehand, and it does the ticking and presses OK from inside.
    platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
        auto *dlg = dynamic_cast<CPrefissiDlg *>(&d);
        ASSERT_NE(dlg, nullptr);
        snapshot(*dlg, "tariff-known-prefixes");
        QListWidget *places = dlg->List();
        for (int i = 0; i < places->count(); ++i)
            offered << places->item(i)->text();
        // A click ticks a line, a second one unticks it.
        for (int row : {1, 0, 0, 1, 1}) {
            // Rows 1, 0, 0, 1, 1 tick Torino, tick and untick Milano, then untick and tick Torino,
            // so Torino alone stays ticked. Scrolling first keeps the item's rectangle inside the
            // viewport, where the click lands.
            places->scrollToItem(places->item(row));
            QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(places->item(row)).center());
        }
        dlg->SendCommand(platform::IDOK);
    });
    // Exclusion mode has to be chosen before the dialog opens; it is what turns the picked Torino
    // into -Torino.
    click(P::IDC_EXCLUDE);
    click(P::IDC_KNOWN);
    EXPECT_EQ(offered, (QStringList{"Milano", "Torino"})); // sorted; Roma and Bologna are in the table
    EXPECT_EQ(page->CurrentTable()->entries, (QStringList{"-Roma", "051", "-Torino"}));
    model.ClearKnownPrefixes();
}

TEST_F(TariffClipboard, PrintGoesToTheDefaultPrinterOrSaysItCannot)
{
    // No printer installed: said in the program's language. A printer that is there
    // but cannot be used: said too.
    platform::ScopedHook<&TariffPrint::SetPrinterFactory> printerFactory([] { return std::unique_ptr<QPrinter>(); });
    platform::ScopedHook<&platform::SetInstalledPrinters> installed([] { return QStringList(); });
    const struct {
        const char *language;
        const char *noPrinter;
    } languages[] = {
        {"Italiano", "Nessuna stampante è installata: non è possibile stampare."},
        {"Inglese", "No printer is installed: nothing can be printed."},
        {"Francese", "Aucune imprimante n'est installée : impossible d'imprimer."},
    };
    for (const auto &l : languages) {
        CLocale::SetProgramDefaults(QString::fromLatin1(l.language), QStringLiteral("LocaleCfg.loc"));
        testsupport::clearMessageBoxes();
        click(P::IDC_PRINT);
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{QString::fromUtf8(l.noPrinter)}) << l.language;
    }
    // The program language is shared by the whole process. Italian is put back both for the
    // message expected next and for the tests that run afterwards.
    CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
    // The hooks already in place get new functions: a printer is now listed, so the failure moves
    // from "none installed" to "cannot be used".
    installed.Set([] { return QStringList{"Ufficio"}; });
    printerFactory.Set([] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat); // and no file to write: it cannot begin
        return printer;
    });
    testsupport::clearMessageBoxes();
    click(P::IDC_PRINT);
    EXPECT_EQ(testsupport::messageBoxTexts(),
              QStringList{"La stampante non può essere usata: controllarla e riprovare."});

    const QString pdf = dir.filePath("page.pdf");
    platform::ScopedHook<&TariffPrint::SetPrinterFactory> printerFactoryHook([&] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    click(P::IDC_PRINT);
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A PDF file begins with this signature, so the check proves that a document was really
    // produced without depending on its layout.
    EXPECT_TRUE(out.readAll().startsWith("%PDF"));
}

// The sheet's launcher over the real model: only OK brings the page's work back.
TEST(TariffSheet, OnlyOkCopiesTheProvidersBack)
{
    // The model is shared by the process, so the test clears it, sets each value it relies on and
    // clears the providers again at the end.
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.GetProviders() << alfa(1);
    model.SetParam(1, "0522");
    model.tariffSaved = 1;
    model.tariffFlag = 0;
    // Cancel goes first because it must leave the model untouched, so the OK round starts from the
    // same single Alfa. In the reverse order Beta would already be there.
    for (int button : {platform::IDCANCEL, platform::IDOK}) {
        SCOPED_TRACE(button);
        int pages = 0;
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            auto &sheet = dynamic_cast<platform::PropertySheet &>(d);
            pages = sheet.GetPageCount();
            auto *page = dynamic_cast<CPageFasceProvider *>(sheet.GetPage(pages - 1));
            ASSERT_NE(page, nullptr);
            sheet.SetActivePage(page);
            EXPECT_EQ(page->Title(), "Calcolo Tariffe");
            ASSERT_EQ(page->Providers().size(), 1);
            // The page works on copies of the records. Different pointers are what let Cancel
            // discard the edits without touching the model.
            EXPECT_NE(page->Providers()[0], model.GetProviders()[0]);
            page->Item<QLineEdit>(P::IDC_PROVIDER_NAME)->setText("Beta");
            page->SendCommand(P::IDC_ADD_PROVIDER);
            if (button == platform::IDOK) {
                drain();
                snapshot(sheet, "tariff-sheet");
            }
            sheet.SendCommand(button);
        });
        // Blocks until the responder above sends its button, and returns that button's id.
        const int result = tariffs::RunLogTariffSheet(nullptr);
        EXPECT_EQ(result, button);
        EXPECT_EQ(pages, 1);
        if (button == platform::IDCANCEL) {
            EXPECT_EQ(names(model.GetProviders()), QStringList{"Alfa"});
            EXPECT_EQ(model.tariffSaved, 1);
            EXPECT_EQ(model.tariffFlag, 0);
        } else {
            EXPECT_EQ(names(model.GetProviders()), (QStringList{"Alfa", "Beta"}));
            // The providers taken over by OK are not yet in any file, so the saved mark set to 1
            // at the start falls to 0, while the flag rises to 1.
            EXPECT_EQ(model.tariffSaved, 0);
            EXPECT_EQ(model.tariffFlag, 1);
            // Beta's standard tables hold the district prefix, expanded for the costing.
            EXPECT_EQ(model.GetProviders()[1]->tables[0]->included, QStringList{"0522"});
        }
    }
    model.ClearProviders();
}

} // namespace

namespace {

// Saves the model's tariffs through the file dialog, once cancelled and once confirmed, then reads
// the file back. The saved mark may change only when a file was really written.
TEST(TariffFileAs, TheModelsTariffsGoToTheChosenFile)
{
    QTemporaryDir dir;
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.GetProviders() << alfa(1);
    model.SetParam(1, "0522");
    model.tariffSaved = 0;
    // One answer for each dialog, taken in order: the empty string stands for Cancel and becomes
    // an empty list in the handler, the second is the target path.
    QStringList answers{QString(), dir.filePath("uscita.trf")};
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const platform::FileDialogRequest &r) {
        EXPECT_TRUE(r.save);
        const QString answer = answers.takeFirst();
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    });
    EXPECT_FALSE(tariffs::SaveTariffFileAs(nullptr)); // cancelled
    EXPECT_EQ(model.tariffSaved, 0);
    EXPECT_TRUE(tariffs::SaveTariffFileAs(nullptr));
    EXPECT_EQ(model.tariffSaved, 1);
    tariffs::ProviderList back;
    int flag = 0;
    QString prefix;
    EXPECT_EQ(ReadTariffFile(nullptr, dir.filePath("uscita.trf"), &prefix, &flag, &back), 2);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(prefix, "0522");
    EXPECT_EQ(names(back), QStringList{"Alfa"});
    // The records read back belong to this test and not to the model, so clearing the model would
    // not release them.
    tariffs::FreeProviders(back);
    model.ClearProviders();
}

} // namespace
