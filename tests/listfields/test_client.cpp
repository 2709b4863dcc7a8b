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
#include "client/tariffs/TariffSheet.h"
#include "model/ConfigModel.h"
#include "platform/ui/PropertySheet.h"
#include "tests/client/editors/EditorsFixture.h"
#include "tests/common/ListFields.h"
#include "tests/common/WindowInput.h"

#include <QTabBar>
#include <QTreeWidget>
#include <map>

using listfields::Road;
using listfields::Row;

namespace {

// Entry n of the phone book as "number|note", numbers in the exchange's form.
QStringList phoneBookEntries()
{
    QStringList out;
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
    CConfigModel &model = theConfigModel();
    model.ClearProviders();
    model.SetParam(1, QStringLiteral("0522"));
    model.tariffSaved = 1;
    const QStringList names = {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    for (int i = 0; i < names.size(); ++i)
        model.GetProviders().append(
            tariffs::NewProvider(i + 1, names[i], QStringLiteral("10%1").arg(11 * (i + 1)), QStringLiteral("0522")));
    PrefixTable *mobili = tariffs::AddTable(model.GetProviders().first(), QStringLiteral("Mobili"));
    mobili->entries = {QStringLiteral("0331"), QStringLiteral("0332"), QStringLiteral("0333")};
    for (const auto &[from, to] : {std::pair{8, 12}, std::pair{14, 18}}) {
        auto *band = new TimeBand;
        band->start = QTime(from, 0);
        band->end = QTime(to, 0);
        band->costAtAnswer = 10;
        band->costPerMinute = 2.5;
        tariffs::InsertBand(mobili, 0, band);
    }
}

const PrefixTable *mobili()
{
    const QList<ProviderRecord *> &providers = theConfigModel().GetProviders();
    const ProviderRecord *alfa = providers.isEmpty() ? nullptr : providers.first();
    return alfa ? tariffs::FindTable(alfa, QStringLiteral("Mobili")) : nullptr;
}

P &tariffPage(QWidget &window)
{
    auto &sheet = dynamic_cast<platform::PropertySheet &>(window);
    return dynamic_cast<P &>(*sheet.GetPage(sheet.GetPageCount() - 1));
}

} // namespace

class ListFieldsTable : public Editors, public ::testing::WithParamInterface<listfields::Case>
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&SetTariffParts> keepTariffParts;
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
        theConfigModel().ClearProviders();
        Editors::TearDown();
    }

    Row row(const std::string &name)
    {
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
            run<D>([this] { return editors->OnSysRubDialog(); }, [&](D &dlg) { body(dlg); });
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
        return r;
    }

    // "Gestione Log" > "Calcolo Tariffe", opened by the main window's command, the
    // call log's page first: the tab clicked, and for the lower lists Alfa's "Mobili".
    Row tariffRow(bool mobiliShown)
    {
        Row r;
        r.prepare = tariffData;
        r.run = [this](const std::function<void(QWidget &)> &body) {
            platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
                ASSERT_NE(dynamic_cast<platform::PropertySheet *>(&d), nullptr);
                body(d);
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
        r.line = 1;
        r.entries = [] {
            QStringList out;
            for (const ProviderRecord *p : theConfigModel().GetProviders())
                out << p->name + u'|' + p->accessPrefix;
            return out;
        };
        r.stored = QStringLiteral("BetaNuovo|1099");
        return r;
    }
    Row tariffTables()
    {
        Row r = tariffRow(false);
        r.name = "Calcolo Tariffe, tables";
        r.follow = listfields::Follow::NewEntry;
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
            for (const PrefixTable *t : theConfigModel().GetProviders().first()->tables)
                out << t->name;
            return out;
        };
        r.stored = QStringLiteral("Estero");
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
        r.entries = [] { return mobili() ? mobili()->entries : QStringList(); };
        r.stored = QStringLiteral("0345");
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
        // The new band from 00:00 to 00:00 (the fields as they open), its cost per minute typed.
        r.fields = [](QWidget &w) { return QList<QWidget *>{tariffPage(w).GetDlgItem(P::IDC_PER_MINUTE)}; };
        r.apply = [](QWidget &w) { return tariffPage(w).GetDlgItem(P::IDC_ADD_BAND); };
        r.typed = {QStringLiteral("001250")};
        r.line = 0;
        r.entries = [] {
            QStringList out;
            if (const PrefixTable *t = mobili())
                for (const TimeBand *b : t->bands[0])
                    out << QStringLiteral("%1-%2 %3 %4")
                               .arg(b->start.toString(QStringLiteral("HH:mm")),
                                    b->end.toString(QStringLiteral("HH:mm")))
                               .arg(b->costAtAnswer, 0, 'f', 2)
                               .arg(b->costPerMinute, 0, 'f', 2);
            return out;
        };
        r.stored = QStringLiteral("00:00-00:00 0.00 12.50");
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    const auto &[name, road] = GetParam();
    listfields::Drive(row(name), road);
}

INSTANTIATE_TEST_SUITE_P(Veldmark2Net, ListFieldsTable,
                         ::testing::ValuesIn(listfields::Cases({"PhoneBook", "TariffProviders", "TariffTables",
                                                                "TariffPrefixes", "TariffBands"})),
                         listfields::CaseName);
