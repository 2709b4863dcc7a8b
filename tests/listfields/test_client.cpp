// Veldmark2Net's rows of the table over every list with fields: each editor opened
// by its launcher over the real model, every road of the driver run over it.
#include "platform/core/ProcessWide.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/XListCtrl.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/editors/SysRubDlg.h"
#include "client/shell/TariffParts.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffData.h"
#include "client/tariffs/TariffPrint.h"
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"
#include "platform/ui/PropertySheet.h"
#include "tests/client/editors/EditorsFixture.h"
#include "tests/common/ListFields.h"
#include "tests/common/WindowInput.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPrinter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTreeWidget>
#include <map>

using listfields::Road;
using listfields::Row;

namespace {

// The phone book while it is open: it works on a copy of the book, which Conferma
// brings back into the model; its list shows every entry of the copy.
QWidget *openBook = nullptr;

// Entry n of the phone book as "number|note", numbers in the exchange's form.
QStringList phoneBookEntries()
{
    // Two sources give the same "number|note" form: the dialog's list while openBook is set, the
    // model's book otherwise. The same function can therefore be asked before and after the dialog
    // closes. Column 0 of the list is the entry's code and is left out.
    QStringList out;
    if (openBook) {
        const QTreeWidget *list = dynamic_cast<CSysRubDlg &>(*openBook).List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(1) + u'|' + list->topLevelItem(i)->text(2);
        return out;
    }
    // With no dialog open, entries are fetched by index and their values read with GetValueText(),
    // so the texts can be compared with those of the list.
    const CRubricaData book = theConfigModel().GetRubrica();
    for (int i = 0; i < book.GetCount(); ++i) {
        RubricaEntry e;
        book.GetEntry(i, e);
        out << e.number.GetValueText() + u'|' + e.note.GetValueText();
    }
    return out;
}

using P = CPageFasceProvider;

// The tariff data the sheet opens with: providers Alfa, Beta and Gamma, Alfa with its
// own table "Mobili" (three prefixes, two bands on Monday) after the standard ones.
void tariffData()
{
    // The model is shared by the whole process, so providers of an earlier case are dropped before
    // the three are made.
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.SetParam(1, QStringLiteral("0522"));
    model.tariffSaved = 1;
    const QStringList names = {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    // The third argument works out as "1011" for Alfa, "1022" for Beta and "1033" for Gamma, with
    // ids 1 to 3.
    for (int i = 0; i < names.size(); ++i)
        model.GetProviders().append(
            tariffs::NewProvider(i + 1, names[i], QStringLiteral("10%1").arg(11 * (i + 1)), QStringLiteral("0522")));
    PrefixTable *mobili = tariffs::AddTable(model.GetProviders().first(), QStringLiteral("Mobili"));
    mobili->entries = {QStringLiteral("0331"), QStringLiteral("0332"), QStringLiteral("0333")};
    // Bands 08:00-12:00 and 14:00-18:00. The hours before 8 and after 18 stay free, so the bands
    // typed by tariffBands (05:00-07:00, then from 19:00 on) overlap neither.
    for (const auto &[from, to] : {std::pair{8, 12}, std::pair{14, 18}}) {
        auto *band = new TimeBand;
        band->start = QTime(from, 0);
        band->end = QTime(to, 0);
        band->costAtAnswer = 10;
        band->costPerMinute = 2.5;
        // Day index 0 is the one mobiliMondayBands reads back.
        tariffs::InsertBand(mobili, 0, band);
    }
}

// Finds the tariff page as the last page of the sheet, behind the call log's. Both casts are to
// references, so a window or page of another type throws std::bad_cast instead of giving a null.
P &tariffPage(QWidget &window)
{
    auto &sheet = dynamic_cast<platform::PropertySheet &>(window);
    return dynamic_cast<P &>(*sheet.GetPage(sheet.GetPageCount() - 1));
}

// The sheet while it is open: its page works on a copy of the providers, which
// Conferma brings back into the model.
QWidget *openSheet = nullptr;

const tariffs::ProviderList &providers()
{
    // Returns a reference into whichever list is current at the call. Ask again after the sheet
    // opens or closes rather than keeping the result, because openSheet decides between the page's
    // copy and the model.
    return openSheet ? tariffPage(*openSheet).Providers() : theConfigModel().GetProviders();
}

// Looks the table up afresh at each call, in the sheet's copy or in the model as providers()
// decides. It gives null when there are no providers, so callers test the result before using it.
const PrefixTable *mobili()
{
    const ProviderRecord *alfa = providers().isEmpty() ? nullptr : providers().first();
    return alfa ? tariffs::FindTable(alfa, QStringLiteral("Mobili")) : nullptr;
}

// A band of Alfa's "Mobili" on Monday as "start-end atAnswer perMinute".
QStringList mobiliMondayBands()
{
    // The first band of tariffData reads "08:00-12:00 10.00 2.50". Costs are written with two
    // fixed decimals so that they compare as text. Without the table the list is empty.
    QStringList out;
    if (const PrefixTable *t = mobili())
        for (const TimeBand *b : t->bands[0])
            out << QStringLiteral("%1-%2 %3 %4")
                       .arg(b->start.toString(QStringLiteral("HH:mm")), b->end.toString(QStringLiteral("HH:mm")))
                       .arg(b->costAtAnswer, 0, 'f', 2)
                       .arg(b->costPerMinute, 0, 'f', 2);
    return out;
}

// Two digits with a leading zero: 9 gives "09", 19 gives "19". The result serves both as
// keystrokes for a time field and as part of the expected text.
QString hour(int h)
{
    return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
}

// The line's right-click menu of the provider list, its export chosen.
void exportByMenu(QWidget &w, int line)
{
    P &page = tariffPage(w);
    CColourListBox *list = page.Item<CColourListBox>(P::IDC_PROVIDERS);
    // The runner answers in place of a user choosing from the menu. It must be set before the
    // right click that brings the menu up, and it lasts until this function returns.
    const platform::ScopedHook<&P::SetMenuRunner> choose([](QMenu *menu, const QPoint &) -> QAction * {
        for (QAction *a : menu->actions())
            if (platform::ControlId(a) == P::ID_EXPORT)
                return a;
        // A missing command marks the test as failed but does not stop it; the null returned
        // stands for a menu closed with nothing chosen.
        ADD_FAILURE() << "the menu has no export";
        return nullptr;
    });
    // visualRect() is in the viewport's coordinates while the click goes to the window, hence the
    // conversion from list->viewport(). The click takes the path of a real mouse event instead of
    // calling the list directly.
    const QModelIndex index = list->model()->index(line, 0);
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {},
                      testsupport::windowPoint(list->viewport(), list->visualRect(index).center()));
    listfields::Settle();
}

// The file commands of the tariff page: its buttons, the export from the provider
// list's menu, the print on a printer made for it.
listfields::Row::FileCommand tariffButton(const char *name, int id, bool replaces = false)
{
    // Only the id is captured. The button is looked up when the command runs, since the page
    // exists only while the sheet is open. "replaces" marks a command that puts other data in
    // place of what is being edited, as "Apri" does.
    listfields::Row::FileCommand c;
    c.name = name;
    c.replaces = replaces;
    c.run = [id](QWidget &w) { listfields::Click(tariffPage(w).GetDlgItem(id)); };
    return c;
}

} // namespace

// One test case is a row name and a road. row() turns the name into a Row, a set of callbacks
// describing one list and its fields, and the driver performs the road through those callbacks.
// Most of them look their widgets up at each call, because the windows are opened later, inside
// run.
class ListFieldsTable : public Editors, public ::testing::WithParamInterface<listfields::Case>
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&SetTariffParts> keepTariffParts;
    // The factory set by tariffPrint captures this fixture, so it must not stay installed once the
    // fixture is gone.
    platform::ScopedHook<&TariffPrint::SetPrinterFactory> keepPrinterFactory;
    // Supplies the call log page of the sheet. tariffRow counts on it: its ready step expects two
    // tabs and clicks the second.
    platform::ScopedHook<&tariffs::SetLogPageFactory> logPage{[]() -> std::unique_ptr<platform::PropertyPage> {
        auto page = std::make_unique<CPageGestioneTrafficoTelefonico>();
        page->SetTitle(QStringLiteral("Gestione Log"));
        return page;
    }};

    void SetUp() override
    {
        Editors::SetUp();
        RegisterTariffs();
    }
    void TearDown() override
    {
        // Providers go while the base fixture is still up; the base is set up first and taken down
        // last.
        theConfigModel().ClearProviders();
        Editors::TearDown();
    }

    // "Stampa" prints to a file of the case's; the printout takes the entries then.
    listfields::Row::FileCommand tariffPrint()
    {
        listfields::Row::FileCommand c = tariffButton("Stampa", P::IDC_PRINT);
        // Only installs the factory. CommandTakes() is called later, when the print asks for its
        // printer, which marks the moment the command takes the entries rather than the moment the
        // button is clicked.
        c.hook = [this] {
            TariffPrint::SetPrinterFactory([this] {
                listfields::CommandTakes();
                auto printer = std::make_unique<QPrinter>();
                // PDF output to a file means the case needs no printer on the machine.
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(printouts.filePath(QStringLiteral("tariffe.pdf")));
                return printer;
            });
        };
        return c;
    }

    // Holds the printed file for the length of one case; QTemporaryDir deletes the directory and
    // its contents when the fixture is destroyed.
    QTemporaryDir printouts;

    Row row(const std::string &name)
    {
        // The map holds functions, so only the row asked for is built. Its names must match those
        // given to INSTANTIATE_TEST_SUITE_P below; any other name yields an empty Row.
        const std::map<std::string, std::function<Row()>> rows = {
            {"PhoneBook", [this] { return phoneBook(); }},
            {"TariffProviders", [this] { return tariffProviders(); }},
            {"TariffTables", [this] { return tariffTables(); }},
            {"TariffPrefixes", [this] { return tariffPrefixes(); }},
            {"TariffBands", [this] { return tariffBands(); }},
        };
        const auto found = rows.find(name);
        return found == rows.end() ? Row{} : found->second();
    }

    // "Rubrica di sistema": the number and note of the entry highlighted.
    Row phoneBook()
    {
        using D = CSysRubDlg;
        Row r;
        r.name = "Rubrica di sistema";
        r.prepare = [] {
            // Works on a copy: nothing reaches the model until SetRubrica() at the end. The
            // cleared book gets one entry, Rossi at code 006, so every other code is free.
            CRubricaData book = theConfigModel().GetRubrica();
            book.Clear();
            RubricaEntry rossi;
            rossi.number.SetString(QStringLiteral("0612999000"));
            rossi.note.SetString(QStringLiteral("Rossi"));
            book.SetEntryByCode(QStringLiteral("006"), rossi);
            book.showAllNumbers = 1;
            theConfigModel().SetRubrica(book);
        };
        r.run = [this](const std::function<void(QWidget &)> &body) {
            run<D>([this] { return editors->OnSysRubDialog(); },
                   [&](D &dlg) {
                       // Set only while the body runs, so phoneBookEntries reads the live list
                       // during the case and the model once the dialog is done.
                       openBook = &dlg;
                       body(dlg);
                       openBook = nullptr;
                   });
        };
        r.list = [](QWidget &w) { return static_cast<QAbstractItemView *>(dynamic_cast<D &>(w).List()); };
        r.fields = [](QWidget &w) {
            auto &dlg = dynamic_cast<D &>(w);
            return QList<QWidget *>{dlg.GetDlgItem(D::IDC_NUMBER), dlg.GetDlgItem(D::IDC_NOTE)};
        };
        r.apply = [](QWidget &w) { return dynamic_cast<D &>(w).GetDlgItem(D::IDC_UPDATE); };
        r.confirm = [](QWidget &w) { return dynamic_cast<D &>(w).GetDlgItem(platform::IDOK); };
        r.typed = {QStringLiteral("0511111111"), QStringLiteral("Alfa")};
        r.line = 5;
        r.entries = phoneBookEntries;
        r.stored = QStringLiteral("0511111111|Alfa");
        const auto item = [](QWidget &w, int id) { return dynamic_cast<D &>(w).GetDlgItem(id); };
        // "Mostra tutti" off (nothing found by an empty "Dal"), "Trova", "Mostra tutti" on.
        r.refill = [item](QWidget &w) {
            // The same control is clicked first and last, so the first click turns it off only
            // because prepare left it on, and the list ends as it began.
            for (int id : {D::IDC_SHOW_ALL, D::IDC_FIND, D::IDC_SHOW_ALL})
                listfields::Click(item(w, id));
        };
        // "Trova per: Indici non impostati", the free codes listed, the first one clicked.
        r.startSeries = [item](QWidget &w) {
            auto *kind = static_cast<QComboBox *>(item(w, D::IDC_KIND));
            listfields::Click(kind);
            ASSERT_TRUE(kind->view()->isVisible()) << "the list of kinds opens";
            listfields::ClickLine(kind->view(), D::NotSet);
            listfields::Click(item(w, D::IDC_SHOW_ALL));
            // Only 006 is taken, so the free codes start at 000. This also proves that the filter
            // worked before any entry is typed.
            ASSERT_EQ(dynamic_cast<D &>(w).List()->topLevelItem(0)->text(0), "000");
            listfields::ClickLine(dynamic_cast<D &>(w).List(), 0);
        };
        // For i = 2 the fields get "0699999022" and "Nuovo C", and seriesStored expects
        // "0699999022|Nuovo C". The number keeps its ten digits while i is a single digit.
        r.seriesTyped = [](int i) {
            return QStringList{QStringLiteral("069999902%1").arg(i), QStringLiteral("Nuovo %1").arg(QChar(u'A' + i))};
        };
        r.seriesStored = [](int i) { return QStringLiteral("069999902%1|Nuovo %2").arg(i).arg(QChar(u'A' + i)); };
        // The code the caption names.
        r.shown = [item](QWidget &w) {
            bool number = false;
            // The caption can carry " *" after the code, which is removed before the conversion:
            // "006 *" gives 6. A caption that is no number gives -1, which matches no line.
            const int code = static_cast<QGroupBox *>(item(w, D::IDC_CODE_GROUP))->title().remove(" *").toInt(&number);
            return number ? code : -1;
        };
        // The road that blanks an entry needs one that holds something, and 006 with Rossi is the
        // only one prepared.
        r.blankLine = 6;
        r.blankHeld = QStringLiteral("Rossi");
        r.blankName = QStringLiteral("006");
        listfields::Row::FileCommand save;
        save.name = "Salva Rubrica";
        save.run = [item](QWidget &w) { listfields::Click(item(w, D::IDC_SAVE)); };
        listfields::Row::FileCommand open;
        open.name = "Apri Rubrica";
        open.replaces = true;
        open.run = [item](QWidget &w) { listfields::Click(item(w, D::IDC_OPEN)); };
        r.files = {save, open};
        return r;
    }

    // "Gestione Log" > "Calcolo Tariffe", opened by the main window's command, the
    // call log's page first: the tab clicked, and for the lower lists Alfa's "Mobili".
    Row tariffRow(bool mobiliShown)
    {
        Row r;
        r.prepare = tariffData;
        r.run = [this](const std::function<void(QWidget &)> &body) {
            // The responder is handed the modal dialog and runs the whole case on it, within the
            // runLogTariffSheet call below. Capturing body by reference is sound because that call
            // ends before this function does.
            platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
                // A dialog of another type ends the responder here, before openSheet is set or the
                // body run.
                ASSERT_NE(dynamic_cast<platform::PropertySheet *>(&d), nullptr);
                openSheet = &d;
                body(d);
                openSheet = nullptr;
            });
            GetTariffParts().runLogTariffSheet(&mainWindow);
        };
        r.ready = [mobiliShown](QWidget &window) {
            QTabBar *tabs = dynamic_cast<platform::PropertySheet &>(window).TabBar();
            ASSERT_EQ(tabs->count(), 2);
            testsupport::clickThroughWindow(tabs, tabs->tabRect(1).center());
            listfields::Settle();
            P &page = tariffPage(window);
            ASSERT_TRUE(page.isVisible()) << "the tab shows the tariff page";
            if (mobiliShown) {
                // The provider is clicked before the table because the table list belongs to the
                // provider chosen. A fatal failure inside ClickLine leaves only ClickLine, so the
                // wrapper is needed to end this step too.
                ASSERT_NO_FATAL_FAILURE(listfields::ClickLine(page.Item<CColourListBox>(P::IDC_PROVIDERS), 0));
                ASSERT_NO_FATAL_FAILURE(listfields::ClickLine(page.Item<CColourListBox>(P::IDC_TABLES), 2));
                ASSERT_EQ(page.CurrentTable()->name, "Mobili");
            }
        };
        r.confirm = [](QWidget &w) { return dynamic_cast<platform::Dialog &>(w).GetDlgItem(platform::IDOK); };
        return r;
    }
    Row tariffProviders()
    {
        Row r = tariffRow(false);
        r.name = "Calcolo Tariffe, providers";
        r.list = [](QWidget &w) {
            return static_cast<QAbstractItemView *>(tariffPage(w).Item<CColourListBox>(P::IDC_PROVIDERS));
        };
        r.fields = [](QWidget &w) {
            P &page = tariffPage(w);
            return QList<QWidget *>{page.GetDlgItem(P::IDC_PROVIDER_NAME), page.GetDlgItem(P::IDC_PROVIDER_PREFIX)};
        };
        r.apply = [](QWidget &w) { return tariffPage(w).GetDlgItem(P::IDC_UPDATE_PROVIDER); };
        r.typed = {QStringLiteral("BetaNuovo"), QStringLiteral("1099")};
        r.renames = true;
        r.line = 1;
        r.entries = [] {
            QStringList out;
            for (const ProviderRecord *p : providers())
                out << p->name + u'|' + p->accessPrefix;
            return out;
        };
        r.stored = QStringLiteral("BetaNuovo|1099");
        r.refused = {QStringLiteral("Alfa"), QStringLiteral("1099")};
        // The highlighted provider's line Ctrl+clicked: the fields type a new one.
        r.startSeries = [](QWidget &w) {
            CColourListBox *list = tariffPage(w).Item<CColourListBox>(P::IDC_PROVIDERS);
            listfields::ClickLine(list, 0);
            listfields::ClickLine(list, 0, Qt::ControlModifier);
        };
        r.seriesTyped = [](int i) {
            return QStringList{QStringLiteral("Nuovo%1").arg(i), QStringLiteral("200%1").arg(i)};
        };
        // Both places carry the marker %1, so one arg() fills them together: i = 3 gives
        // "Nuovo3|2003".
        r.seriesStored = [](int i) { return QStringLiteral("Nuovo%1|200%1").arg(i); };
        listfields::Row::FileCommand exportCsv;
        exportCsv.name = "Esporta";
        // The line is copied into the lambda, since r is a local whose later copies the lambda
        // cannot see. The right click then lands on the line being edited.
        exportCsv.run = [line = r.line](QWidget &w) { exportByMenu(w, line); };
        r.files = {tariffButton("Salva", P::IDC_SAVE), tariffPrint(), exportCsv,
                   tariffButton("Apri", P::IDC_OPEN, true)};
        r.newFile = [](QWidget &w) { listfields::Click(tariffPage(w).GetDlgItem(P::IDC_NEW)); };
        // The click on a provider counts as a change: whether to save it.
        r.newAnswers = {platform::IDNO};
        return r;
    }
    Row tariffTables()
    {
        Row r = tariffRow(false);
        r.name = "Calcolo Tariffe, tables";
        // The typed name does not edit the highlighted line: the button adds a table, so the
        // driver has to look for a new entry.
        r.follow = listfields::Follow::NewEntry;
        // The earlier ready is copied into the capture before r.ready is replaced. Calling r.ready
        // from inside would not reach the step that tariffRow made.
        r.ready = [ready = r.ready](QWidget &w) {
            ready(w);
            ASSERT_NO_FATAL_FAILURE(listfields::ClickLine(tariffPage(w).Item<CColourListBox>(P::IDC_PROVIDERS), 0));
        };
        r.list = [](QWidget &w) {
            return static_cast<QAbstractItemView *>(tariffPage(w).Item<CColourListBox>(P::IDC_TABLES));
        };
        r.fields = [](QWidget &w) { return QList<QWidget *>{tariffPage(w).GetDlgItem(P::IDC_TABLE_NAME)}; };
        r.apply = [](QWidget &w) { return tariffPage(w).GetDlgItem(P::IDC_ADD_TABLE); };
        r.typed = {QStringLiteral("Estero")};
        r.line = 1;
        r.entries = [] {
            QStringList out;
            // first() needs a provider in the list; tariffData puts three there, Alfa first.
            for (const PrefixTable *t : providers().first()->tables)
                out << t->name;
            return out;
        };
        r.stored = QStringLiteral("Estero");
        r.seriesTyped = [](int i) { return QStringList{QStringLiteral("Estero%1").arg(i)}; };
        r.seriesStored = [](int i) { return QStringLiteral("Estero%1").arg(i); };
        r.files = {tariffButton("Salva", P::IDC_SAVE)};
        return r;
    }
    Row tariffPrefixes()
    {
        Row r = tariffRow(true);
        r.name = "Calcolo Tariffe, prefixes";
        r.follow = listfields::Follow::NewEntry;
        r.list = [](QWidget &w) {
            return static_cast<QAbstractItemView *>(tariffPage(w).Item<CColourListBox>(P::IDC_PREFIXES));
        };
        r.fields = [](QWidget &w) { return QList<QWidget *>{tariffPage(w).GetDlgItem(P::IDC_NUMBERS)}; };
        r.apply = [](QWidget &w) { return tariffPage(w).GetDlgItem(P::IDC_ADD_PREFIXES); };
        r.typed = {QStringLiteral("0345")};
        r.line = 0;
        // Gives an empty list when "Mobili" cannot be found. It starts as 0331, 0332 and 0333, so
        // neither 0345 nor the series from 0350 on repeats a prefix already there.
        r.entries = [] { return mobili() ? mobili()->entries : QStringList(); };
        r.stored = QStringLiteral("0345");
        r.seriesTyped = [](int i) { return QStringList{QStringLiteral("035%1").arg(i)}; };
        r.seriesStored = [](int i) { return QStringLiteral("035%1").arg(i); };
        r.files = {tariffButton("Salva", P::IDC_SAVE)};
        return r;
    }
    Row tariffBands()
    {
        Row r = tariffRow(true);
        r.name = "Calcolo Tariffe, bands";
        r.follow = listfields::Follow::NewEntry;
        r.list = [](QWidget &w) {
            return static_cast<QAbstractItemView *>(tariffPage(w).Item<CXListCtrl>(P::IDC_BANDS));
        };
        r.fields = [](QWidget &w) {
            P &page = tariffPage(w);
            // The order of the fields is a contract: typed and seriesTyped give their texts in
            // this order, and untakenField is an index into it.
            return QList<QWidget *>{page.GetDlgItem(P::IDC_START), page.GetDlgItem(P::IDC_END),
                                    page.GetDlgItem(P::IDC_AT_ANSWER), page.GetDlgItem(P::IDC_PER_MINUTE)};
        };
        r.apply = [](QWidget &w) { return tariffPage(w).GetDlgItem(P::IDC_ADD_BAND); };
        // The cost fields take bare digits, the last two being decimals: "000100" is read back as
        // 1.00 and "001250" as 12.50, which gives the stored text below.
        r.typed = {QStringLiteral("0500"), QStringLiteral("0700"), QStringLiteral("000100"), QStringLiteral("001250")};
        r.line = 0;
        r.entries = mobiliMondayBands;
        r.stored = QStringLiteral("05:00-07:00 1.00 12.50");
        // Half an hour each, apart: a band ending where another starts overlaps it.
        r.seriesTyped = [](int i) {
            // For i = 0 the band is 19:00-19:30, for i = 4 it is 23:00-23:30; a larger i would
            // pass the end of the day. The last digit of the cost also changes, 12.50, 12.51 and
            // so on, so each band can be told apart.
            return QStringList{hour(19 + i) + "00", hour(19 + i) + "30", QStringLiteral("000100"),
                               QStringLiteral("00125%1").arg(i)};
        };
        r.seriesStored = [](int i) { return QStringLiteral("%1:00-%1:30 1.00 12.5%2").arg(hour(19 + i)).arg(i); };
        // A band typed for Alfa: Beta clicked.
        r.moveOwner = [](QWidget &w, int line) {
            listfields::ClickLine(tariffPage(w).Item<CColourListBox>(P::IDC_PROVIDERS), line);
        };
        // Tells which provider the bands belong to by the highlighted row, 0 for Alfa and 1 for
        // Beta, so the driver can see whether the click moved it.
        r.ownerLine = [](QWidget &w) { return tariffPage(w).Item<CColourListBox>(P::IDC_PROVIDERS)->currentRow(); };
        // "08" over the start time's whole text (Ctrl+A): the picker takes no digit.
        r.untakenField = 0;
        r.untakenName = QStringLiteral("\"Ora di inizio\"");
        r.untaken = [](QWidget &w, QWidget *start) { listfields::TypeOverAll(w, start, QStringLiteral("08")); };
        listfields::Row::FileCommand exportCsv;
        exportCsv.name = "Esporta";
        exportCsv.run = [](QWidget &w) { exportByMenu(w, 0); };
        r.files = {tariffButton("Salva", P::IDC_SAVE), exportCsv};
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    // The case is a pair, unpacked here: the name selects the row and the road says what the
    // driver does with it.
    const auto &[name, road] = GetParam();
    listfields::Drive(row(name), road);
}

using R = Road;
// A road belongs in a row's list only if the row fills the members it uses: Owner needs moveOwner
// and ownerLine, Untaken needs the untaken members, Refused needs refused, New needs newFile. Add
// the members in the row's method before adding the road here.
INSTANTIATE_TEST_SUITE_P(Veldmark2Net, ListFieldsTable,
                         ::testing::ValuesIn(listfields::Cases({
                             {"PhoneBook", {R::Deselect, R::Refill, R::Series, R::Blank, R::Files}},
                             {"TariffProviders", {R::Deselect, R::Refused, R::Series, R::Files, R::New}},
                             {"TariffTables", {R::Series, R::Files}},
                             {"TariffPrefixes", {R::Series, R::Files}},
                             {"TariffBands", {R::Series, R::Files, R::Owner, R::Untaken}},
                         })),
                         listfields::CaseName);
