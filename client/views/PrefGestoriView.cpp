// The providers report: its parts (providers, each provider's prefixes, the
// three prefix lists), the window's list, the printout and the text report.
#include "client/views/PrefGestoriView.h"

#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

using namespace reportvalues;

namespace {

// One value of a part: its code, the word and number of its label, value, level.
struct Item {
    QString code;
    const char *word; // "Gestore" or "Prefisso"
    int number;
    QString value;    // as stored
    int level;
    bool notHeld; // the session does not hold it
};

// The value as the report shows it.
QString shown(const Item &item)
{
    return item.notHeld ? NotKnownText() : DisplayOrVuoto(item.value);
}

// One part of the report with its items.
struct Part {
    QString title;     // list and printout
    QString textTitle; // text report
    bool providers;
    QList<Item> items;
};

const char *const kListTitles[3] = {"Prefissi Locali", "Prefissi Nazionali", "Prefissi Internazionali"};
constexpr int kFirstList[3] = {207, 217, 227};

QList<Part> parts()
{
    const CGestoriData d = theConfigModel().GetGestori();
    QList<Part> out;
    const auto item = [](CProgParamValue p, const char *word, int number) {
        return Item{p.GetCode(), word, number, p.GetValueText(), p.GetPasswordLevel(), NotHeld(p)};
    };
    Part providers{model::Translate("Gestori abilitati"), model::Translate("Gestori abilitati"), true, {}};
    for (int i = 0; i < CGestoriData::kProviders; ++i)
        providers.items << item(d.GetProvider(i), "Gestore", i);
    out << providers;
    for (int k = 0; k < CGestoriData::kProviders; ++k) {
        const QString title =
            QStringLiteral("%1 %2 %3").arg(model::Translate("Prefissi abilitati"), model::Translate("Gestore")).arg(k);
        Part prefixes{title, title, false, {}};
        for (int j = 0; j < CGestoriData::kPrefixes; ++j)
            prefixes.items << item(d.GetPrefix(k, j), "Prefisso", j);
        out << prefixes;
    }
    for (int l = 0; l < 3; ++l) {
        CConfigModel &model = theConfigModel();
        Part list{model.GetParam(kFirstList[l]).GetDescription(), model::Translate(kListTitles[l]), false, {}};
        for (int j = 0; j < 10; ++j) {
            CGeneralParam p = model.GetParam(kFirstList[l] + j);
            list.items << Item{p.GetCode(), "Prefisso", j, p.GetValue(), p.GetPasswordLevel(), NotHeld(p)};
        }
        out << list;
    }
    return out;
}

QString label(const char *format, const Item &item)
{
    return QString::fromUtf8(format).arg(item.code, model::Translate(item.word)).arg(item.number);
}

QString textLine(const QString &a, const QString &b, const QString &c)
{
    return a.leftJustified(30, u' ') + u' ' + b.leftJustified(10, u' ') + u' ' + c.leftJustified(10, u' ') + u'\n';
}

} // namespace

// ---------------------------------------------------------------- text report

void CPrefGestoriDoc::WriteSections(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(HeaderLinesText() + u'\n');
    const QList<Part> all = parts();
    for (int p = 0; p < all.size(); ++p) {
        const Part &part = all[p];
        archive.WriteString(part.textTitle + u'\n');
        archive.WriteString(u'\n' + textLine(model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password")));
        // Each line names the item's own password level.
        for (const Item &item : part.items)
            archive.WriteString(textLine(label("[ %1 ] (%2 %3)", item), shown(item), GetPasswordLevelText(item.level)));
        archive.WriteString(QStringLiteral("\n"));
        if (p == CGestoriData::kProviders) // after the last provider's prefixes
            archive.WriteString(QStringLiteral("\n"));
    }
}

// ---------------------------------------------------------------- list

CPrefGestoriView::CPrefGestoriView(QWidget *parent)
    : CSectionReportView({KindPrefGestori,
                          "Gestori e prefissi",
                          "PrefGestLog.pag",
                          {{"Codice", 200}, {"Valore", 200}, {"Password", 100}}},
                         parent)
{
}

void CPrefGestoriView::FillSections()
{
    const QList<Part> all = parts();
    for (int p = 0; p < all.size(); ++p) {
        const Part &part = all[p];
        if (p > 0)
            AddBlankRow();
        AddListRow(QStringList{part.title, kBlank, kBlank});
        if (p == 0)
            AddBlankRow();
        // The prefix lists show their bare codes.
        const bool prefixList = p > CGestoriData::kProviders;
        for (const Item &item : part.items)
            AddListRow(QStringList{prefixList ? item.code : label("%1 (%2 %3)", item), shown(item),
                                   GetPasswordLevelText(item.level)});
    }
}

// ---------------------------------------------------------------- printout

int CPrefGestoriView::BuildReport()
{
    const int right = m_report.GetPageRight();
    const bool compact = theCfgIniFile().compactPrint != 0;
    CPrintText spacer;
    spacer.SetFontSize(10);
    spacer.SetText(kBlank);
    const auto addSpacer = [&] {
        spacer.SetRect(0, 0, right, 0);
        m_report.AddText(spacer, PrintPlacement::NextLine);
    };
    addSpacer();
    for (const Part &part : parts()) {
        PrintSection section = MakePrintSection(part.title);
        section.title.SetRect(0, 0, right, 0);
        m_report.AddText(section.title, PrintPlacement::NextLine);
        SetTableHeader(&section.table, model::Translate("Codice"), model::Translate(part.providers ? "Max. 3 cifre" : "Max. 4 cifre"),
                       model::Translate("Password"));
        int rows = 0;
        for (const Item &item : part.items) {
            if (compact && item.value.isEmpty() && !item.notHeld)
                continue;
            AddTableRow(&section.table, label("%1 (%2 %3)", item), shown(item), GetPasswordLevelText(item.level));
            ++rows;
        }
        if (compact && rows == 0) {
            const QString none =
                model::Translate(part.providers ? "Nessun gestore configurato" : "Nessun prefisso configurato");
            for (const QString &text : {kBlank, none, kBlank}) {
                CPrintText notice = NoticeText(text, 20, right);
                m_report.AddText(notice, PrintPlacement::NextLine);
            }
            continue;
        }
        m_report.AddTable(section.table, PrintPlacement::NextLine);
        addSpacer();
    }
    return 1;
}

} // namespace net
