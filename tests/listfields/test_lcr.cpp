// Veldmark2LCR's rows of the table over every list with fields: the provider page
// "Configurazione" of the editor's real window over the editor's record, every road
// of the driver run over its providers and its bands. The editor has no Conferma and
// ignores Escape; it ends by its close, whose question about the record is answered No.
#include "tests/common/ListFields.h"
#include "tests/lcr/windows/Fixture.h"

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

// The bands of the current band list, "start-end cost".
QStringList bandEntries()
{
    const CLcrDocument &doc = LcrDocument();
    QStringList out;
    for (const LcrBand &b : doc.providers[doc.currentProvider].bands[doc.currentDayType][doc.currentCategory])
        out << QStringLiteral("%1-%2 %3")
                   .arg(LcrTime::Text(b.start), LcrTime::Text(b.end),
                        QString::asprintf("%.4f", double(b.costPerMinute)));
    return out;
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
        r.entries = providerEntries;
        r.stored = QStringLiteral("Delta|1099");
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
        r.typed = {QStringLiteral("1600"), QStringLiteral("1800"), QStringLiteral("01234")};
        r.entries = bandEntries;
        r.stored = QStringLiteral("16:00-18:00 0.1234");
        return r;
    }
};

TEST_P(ListFieldsTable, NeverDropsTypedWork)
{
    const auto &[name, road] = GetParam();
    listfields::Drive(row(name), road);
}

// Every road of each row but Conferma, which its windows have not.
INSTANTIATE_TEST_SUITE_P(Veldmark2LCR, ListFieldsTable,
                         ::testing::ValuesIn(listfields::Cases({"Providers", "Bands"}, false)), listfields::CaseName);
