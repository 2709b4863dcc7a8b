// Veldmark2LCR's rows of the table over every list with fields: the provider page
// "Configurazione" of the editor's real window over the editor's record, every road
// of the driver run over its providers and its bands. The editor has no Conferma and
// ignores Escape; it ends by its close, whose question about the record is answered No.
#include "tests/common/ListFields.h"
#include "tests/lcr/windows/Fixture.h"

#include <QApplication>
#include <QMenu>
#include <QWindow>
#include <map>

using listfields::Road;
using listfields::Row;
using namespace lcrwin;

namespace {

// The record's providers in slot order, "name|prefix".
QStringList providerEntries()
{
    QStringList out;
    for (const LcrProvider &p : LcrDocument().providers)
        if (p.InUse())
            out << p.name + u'|' + p.prefix;
    return out;
}

// Alfa's weekday bands of local calls, "start-end cost".
QStringList bandEntries()
{
    const CLcrDocument &doc = LcrDocument();
    QStringList out;
    for (const LcrBand &b : doc.providers[0].bands[DayWeekday][CategoryLocal])
        out << QStringLiteral("%1-%2 %3")
                   .arg(LcrTime::Text(b.start), LcrTime::Text(b.end),
                        QString::asprintf("%.4f", double(b.costPerMinute)));
    return out;
}

QString hour(int h)
{
    return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
}

// A command of the editor by its shortcut, as the keyboard gives it.
listfields::Row::FileCommand shortcut(const char *name, Qt::Key key, bool replaces = false)
{
    listfields::Row::FileCommand c;
    c.name = name;
    c.replaces = replaces;
    c.run = [key](QWidget &w) { listfields::Key(&w, key, Qt::ControlModifier); };
    return c;
}

} // namespace

class ListFieldsTable : public LcrWindow, public ::testing::WithParamInterface<listfields::Case>
{
protected:
    Row row(const std::string &name)
    {
        const std::map<std::string, std::function<Row()>> rows = {
            {"Providers", [this] { return providers(); }},
            {"Bands", [this] { return bands(); }},
        };
        const auto found = rows.find(name);
        return found == rows.end() ? Row{} : found->second();
    }

    // What every row of the page shares: the record with Alfa, Beta and Gamma, Alfa
    // with two weekday bands of local calls; the editor opened, its page picked in
    // the tree; the close ends it, its question to save the record answered No.
    Row page()
    {
        Row r;
        r.prepare = [this] {
            dlg.reset();
            CLcrDocument &d = doc();
            d.Reset();
            const char *const names[][2] = {{"Alfa", "1055"}, {"Beta", "1066"}, {"Gamma", "1077"}};
            for (int slot = 0; slot < 3; ++slot) {
                d.providers[slot].name = QString::fromLatin1(names[slot][0]);
                d.providers[slot].prefix = QString::fromLatin1(names[slot][1]);
            }
            LcrBandList &local = d.providers[0].bands[DayWeekday][CategoryLocal];
            local.append({LcrTime::Make(8, 0), LcrTime::Make(10, 0), 0.01f});
            local.append({LcrTime::Make(12, 0), LcrTime::Make(14, 0), 0.02f});
            d.currentProvider = 0;
        };
        r.run = [this](const std::function<void(QWidget &)> &body) {
            open();
            body(*dlg);
        };
        r.ready = [this](QWidget &) { listfields::ClickLine(dlg->Tree(), 1); };
        r.finish = [](QWidget &w) { w.windowHandle()->close(); };
        r.finishAnswers = {platform::IDNO};
        r.escapeIgnored = true;
        // The save, its print and its export: Sì changes the record, whose save is
        // then asked about before an open (answered No).
        listfields::Row::FileCommand exportTable;
        exportTable.name = "Salva tabella per il PABX";
        exportTable.run = [](QWidget &w) {
            // Alt+T opens "Tabella Provider", P its export.
            listfields::Key(&w, Qt::Key_T, Qt::AltModifier);
            QWidget *menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr) << "Alt+T opens the menu";
            QTest::keyClick(menu, Qt::Key_P);
            listfields::Settle();
        };
        listfields::Row::FileCommand open = shortcut("Apri configurazione", Qt::Key_O, true);
        open.afterApply = {platform::IDNO};
        r.files = {shortcut("Salva configurazione", Qt::Key_S), shortcut("Stampa tabelle Provider", Qt::Key_P),
                   exportTable, open};
        return r;
    }

    // The providers: name and prefix of the provider highlighted; "Aggiorna".
    Row providers()
    {
        Row r = page();
        r.name = "Configurazione, providers";
        r.list = [this](QWidget &) { return static_cast<QAbstractItemView *>(config()->ProviderList()); };
        r.fields = [this](QWidget &) {
            return QList<QWidget *>{config()->GetDlgItem(CDialConfig::IDC_NAME),
                                    config()->GetDlgItem(CDialConfig::IDC_PREFIX)};
        };
        r.apply = [this](QWidget &) { return config()->GetDlgItem(CDialConfig::IDC_UPDATE_PROVIDER); };
        r.typed = {QStringLiteral("Delta"), QStringLiteral("1099")};
        r.renames = true;
        r.entries = providerEntries;
        r.stored = QStringLiteral("Delta|1099");
        r.refused = {QStringLiteral("Beta"), QStringLiteral("1099")};
        // Another category and back: the provider list is filled again.
        r.refill = [this](QWidget &) {
            listfields::ClickLine(config()->CategoryList(), 1);
            listfields::ClickLine(config()->CategoryList(), 0);
        };
        // Room for five: Alfa alone; its line Ctrl+clicked, the fields type a new one.
        r.prepareSeries = [prepare = r.prepare] {
            prepare();
            for (int slot : {1, 2})
                LcrDocument().providers[slot] = LcrProvider();
        };
        r.startSeries = [this](QWidget &) {
            listfields::ClickLine(config()->ProviderList(), 0);
            listfields::ClickLine(config()->ProviderList(), 0, Qt::ControlModifier);
        };
        r.seriesTyped = [](int i) {
            return QStringList{QStringLiteral("Nuovo%1").arg(i), QStringLiteral("200%1").arg(i)};
        };
        r.seriesStored = [](int i) { return QStringLiteral("Nuovo%1|200%1").arg(i); };
        r.newFile = [](QWidget &w) { listfields::Key(&w, Qt::Key_N, Qt::ControlModifier); };
        return r;
    }

    // The bands: start, end and cost of a band to add to Alfa's list; its "Inserisci".
    Row bands()
    {
        Row r = page();
        r.name = "Configurazione, bands";
        r.follow = listfields::Follow::NewEntry;
        r.list = [this](QWidget &) { return static_cast<QAbstractItemView *>(config()->BandList()); };
        // Down in the band list, which the click on a line gave the focus.
        r.next = [this](QWidget &w) {
            CRightClickListCtrl *list = config()->BandList();
            listfields::ClickLine(list, list->currentIndex().row());
            listfields::Key(&w, Qt::Key_Down);
        };
        r.fields = [this](QWidget &) {
            return QList<QWidget *>{config()->StartPicker(), config()->EndPicker(),
                                    config()->GetDlgItem(CDialConfig::IDC_COST)};
        };
        r.apply = [this](QWidget &) { return config()->GetDlgItem(CDialConfig::IDC_INSERT_BAND); };
        r.typed = {QStringLiteral("0500"), QStringLiteral("0700"), QStringLiteral("01234")};
        r.entries = bandEntries;
        r.stored = QStringLiteral("05:00-07:00 0.1234");
        // Half an hour each, apart.
        r.seriesTyped = [](int i) {
            return QStringList{hour(16 + i) + "00", hour(16 + i) + "30", QStringLiteral("0100%1").arg(i)};
        };
        r.seriesStored = [](int i) { return QStringLiteral("%1:00-%1:30 0.100%2").arg(hour(16 + i)).arg(i); };
        // A band typed for Alfa: Beta clicked.
        r.moveOwner = [this](QWidget &, int line) { listfields::ClickLine(config()->ProviderList(), line); };
        r.ownerLine = [this](QWidget &) { return config()->ProviderList()->currentRow(); };
        // "08" over the start time's whole text (Ctrl+A): the picker takes no digit.
        r.untakenField = 0;
        r.untakenName = QStringLiteral("\"Ora di inizio\"");
        r.untaken = [](QWidget &w, QWidget *start) { listfields::TypeOverAll(w, start, QStringLiteral("08")); };
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    const auto &[name, road] = GetParam();
    listfields::Drive(row(name), road);
}

// Every road of each row but Conferma, which its windows have not.
using R = Road;
INSTANTIATE_TEST_SUITE_P(Veldmark2LCR, ListFieldsTable,
                         ::testing::ValuesIn(listfields::Cases(
                             {
                                 {"Providers", {R::Deselect, R::Refused, R::Refill, R::Series, R::Files, R::New}},
                                 {"Bands", {R::Series, R::Files, R::Owner, R::Untaken}},
                             },
                             false)),
                         listfields::CaseName);
