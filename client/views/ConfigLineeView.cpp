// The lines report: the line set, the line filter, the window's list, the
// printout in its two layouts and the text report.
#include "client/views/ConfigLineeView.h"

#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

using reportvalues::kBlank;
using reportvalues::Words;

namespace linereport {

namespace {

constexpr int kFirstLineEntry = 33; // numbering-plan entry of line 1's seizure code
constexpr int kLastLineEntry = 35;

const char *const kRingLabels[5] = {"DISA dopo il 1° squillo", "DISA dopo il 2° squillo", "DISA dopo il 3° squillo",
                                    "DISA dopo il 4° squillo", "DISA dopo il 5° squillo"};

const char *const kMessageLabels[4] = {"Msg. Disa giorno lun/ven", "Msg. Disa notte lun/ven", "Msg. Disa sab/dom",
                                       "Msg. Disa jolly"};

QString stepText(const Param &p)
{
    QString text = model::Translate(p.night ? "Step [@] notte" : "Step [@] giorno");
    return text.replace(QStringLiteral("[@]"), QString::number(p.index));
}

QString valueOrVuoto(const Param &p)
{
    return reportvalues::OrVuoto(p.value);
}

// The digits of "Parametri linea urbana": eight or six positions.
QString lineParamsLegend(bool eight)
{
    const QString abcd = Words("  A/B/C:( 0-3 )\n    A = %1\n    B = %2\n    C = %3\n    0 = %4\n    1 = %5\n"
                               "    2 = %6\n    3 = %7\n  D:( 0-1 )\n    0 = %8\n    1 = %9\n",
                               {"Disa/Fax giorno", "Disa/Fax notte", "Disa/Fax sab/Dom", "Esclusione Disa/Fax",
                                "Abilitazione Fax", "Abilitazione Disa", "Abilitazione Disa / Fax",
                                "Linea disabilitata", "Linea abilitata"});
    if (!eight)
        return QStringLiteral("ABCDEF\n") + abcd +
               Words("  E:( 0-1 )\n    0 = %1\n    1 = %2\n  F:( 0-1 )\n    0 = %3\n    1 = %4",
                     {"Urbana", "Privata", "LCR Disabilitato", "LCR Abilitato"});
    return QStringLiteral("ABCDEFGH\n") + abcd +
           Words("  E:( 0-2 )\n    0 = %1\n    1 = %2\n    2 = %3\n  F:( 0-1 )\n    0 = %4\n    1 = %5\n",
                 {"Urbana", "Privata", "Citofonica", "LCR Disabilitato", "LCR Abilitato"}) +
           Words("G:(0-2)\n    0 = %1\n    1 = %2\n    2 = %3\n", {"Nessun tono", "Tono", "Messaggio"}) +
           QStringLiteral("H:(0-1)\n    0 = %1 %2\n    1 = %1 %3")
               .arg(model::Translate("Attivazione relè su base CLI"), model::Translate("Disattivo"), model::Translate("Attivo"));
}

QString messageLegend()
{
    return Words("AB:( 0-4 )\n    0 = %1", {"Nessuno"}) + Words("\n    1 = %1 1", {"Messaggio registrato"}) +
           Words("\n    2 = %1 2", {"Messaggio registrato"}) + Words("\n    3 = %1", {"Messaggio di fabbrica"}) +
           Words("\n    4 = %1", {"Disa da PC"});
}

QString routingLegend()
{
    return Words("ABC\n  A/B/C:( 0-1 )\n    A = %1\n    B = %2\n    C = %3\n    0 = %4\n    1 = %5",
                 {"Attiva", "Ricaduta chiamate su Lirna Cell se LU occupata",
                  "Ricaduta chiamate su LU se Lirna Cell occupata", "Disabilita", "Abilita"});
}

} // namespace

QList<Param> LineParams(int i)
{
    QList<Param> out;
    const auto add = [&](int row, int n, int index = 0, bool night = false) {
        CGeneralParam param = theConfigModel().GetParam(n);
        Param p{row,
                n,
                index,
                night,
                param.GetCode(),
                param.GetDescription(),
                reportvalues::OrNotKnown(param, param.GetValue()),
                param.GetValue(),
                param.GetPasswordLevel()};
        if (row >= 8)
            p.code = QStringLiteral("%1*%2").arg(p.code).arg(index);
        out << p;
    };
    add(1, 282 + i);
    add(2, 285 + i);
    add(3, 237 + i);
    for (int m = 0; m < 4; ++m)
        add(4, 267 + 4 * i + m, m);
    for (int k = 0; k < 10; ++k)
        add(5, 231 + 10 * i + k, k);
    add(6, 69 + i);
    for (int k = 0; k < 2; ++k)
        add(7, 71 + 2 * i + k, k);
    for (int first : {73, 91})
        for (int g = 0; g < 2; ++g)
            for (int s = 1; s <= 3; ++s)
                add(first == 73 ? 8 : 9, first + 6 * i + 3 * g + (s - 1), s, g == 1);
    return out;
}

std::optional<QList<int>> SelectedLines()
{
    QString filter = theCfgIniFile().GetLinePrintFilter();
    const bool active = !filter.isEmpty();
    if (active && !filter.startsWith(u'0')) {
        const int index = theConfigModel().FindPncIndex(filter);
        if (index > kLastLineEntry)
            return std::nullopt;
        filter = QStringLiteral("0%1").arg(index);
    }
    QList<int> lines;
    for (int i = 1; i <= 3; ++i)
        if (!active || filter == QStringLiteral("0%1").arg(kFirstLineEntry - 1 + i))
            lines << i;
    return lines;
}

bool FilterSelectsNothing(const std::optional<QList<int>> &lines)
{
    return !lines || lines->isEmpty();
}

QString LineTitle(int line)
{
    return QStringLiteral("%1 %2").arg(model::Translate("Linea Urbana")).arg(line);
}

} // namespace linereport

using namespace linereport;

namespace {

const char *const kTitle = "Linee Urbane";

QString filterNotice()
{
    return model::Translate("Il filtro di stampa delle linee non corrisponde a nessuna linea");
}

} // namespace

// ---------------------------------------------------------------- text report

void CConfigLineeDoc::WriteLines(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    const std::optional<QList<int>> lines = SelectedLines();
    archive.WriteString(SectionStart(model::Translate(kTitle), false));
    if (FilterSelectsNothing(lines)) {
        archive.WriteString(u'\n' + filterNotice());
        return;
    }
    for (int i : *lines) {
        archive.WriteString(u'\n' + LineTitle(i) + u'\n');
        archive.WriteString(ColumnHeader());
        const QList<Param> params = LineParams(i);
        for (int k = 0; k < params.size(); ++k) {
            const Param &p = params[k];
            archive.WriteString(Row(p.code, p.description, p.value, GetPasswordLevelText(p.level)));
            // An empty line closes the black list, the prefixes and each of the step groups.
            const bool lastOfGroup = k + 1 == params.size() || params[k + 1].row != p.row;
            if (lastOfGroup && (p.row == 5 || p.row == 7 || p.row == 8 || p.row == 9))
                archive.WriteString(QStringLiteral("\n"));
        }
    }
}

// ---------------------------------------------------------------- list

CConfigLineeView::CConfigLineeView(QWidget *parent)
    : CSectionReportView({KindConfigLinee, "Configurazione linee", "ConfigLineeLog.pag", FiveReportColumns()}, parent)
{
}

int CConfigLineeView::FillLineRows()
{
    const std::optional<QList<int>> lines = SelectedLines();
    AddListRow(kBlank, model::Translate(kTitle), kBlank, kBlank, kBlank);
    AddBlankRow();
    if (FilterSelectsNothing(lines)) {
        AddListRow(kBlank, filterNotice(), kBlank, kBlank, kBlank);
        AddBlankRow();
        AddBlankRow();
        return lines ? 1 : 0;
    }
    const auto choice = [this](const QString &text) { AddListRow(kBlank, kBlank, text, kBlank, kBlank); };
    for (int i : *lines) {
        AddListRow(kBlank, LineTitle(i), kBlank, kBlank, kBlank);
        const QList<Param> params = LineParams(i);
        for (int k = 0; k < params.size(); ++k) {
            const Param &p = params[k];
            QString description = p.description;
            QString values;
            switch (p.row) {
            case 1:
                values = Words("%1 ( 0 )", {"Disabilita"});
                break;
            case 2:
                values = QStringLiteral("%1 ( 1 )").arg(model::Translate(kRingLabels[0]));
                break;
            case 3:
                values = p.stored.size() > 6 ? QStringLiteral("0-3/0-3/0-3/0-1/0-2/0-1/0-2/0-1")
                                             : QStringLiteral("0-3/0-3/0-3/0-1/0-2/0-1");
                break;
            case 4:
                description = model::Translate(kMessageLabels[p.index]);
                values = model::Translate("Indice di 2 messaggi:");
                break;
            case 5:
                values = model::Translate("Max. 26 cifre");
                break;
            case 6:
                values = model::Translate("0-1/0-1/0-1");
                break;
            case 7:
                values = model::Translate("Max. 4 cifre");
                break;
            case 8:
                values = QStringLiteral("%1 %2").arg(model::Translate("Interni"), stepText(p));
                break;
            case 9:
                values = QStringLiteral("%1 %2 (0-5)").arg(model::Translate("Num. squilli"), stepText(p));
                break;
            }
            const QString value = (p.row == 5 || p.row == 7) ? valueOrVuoto(p) : p.value;
            AddListRow(p.code, description, values, value, GetPasswordLevelText(p.level));
            if (p.row == 1)
                choice(Words("%1 ( 1 )", {"Abilita"}));
            if (p.row == 2)
                for (int ring = 2; ring <= 5; ++ring)
                    choice(QStringLiteral("%1 ( %2 )").arg(model::Translate(kRingLabels[ring - 1])).arg(ring));
            if (p.row == 4) {
                choice(Words("%1 (0)", {"Nessuno"}));
                choice(Words("%1 1 (1)", {"Messaggio"}));
                choice(Words("%1 2 (2)", {"Messaggio"}));
                choice(Words("%1 (3)", {"Fabbrica"}));
                choice(Words("%1 (4)", {"Disa da PC"}));
            }
            const bool lastOfGroup = k + 1 == params.size() || params[k + 1].row != p.row;
            if (p.row == 4 || lastOfGroup)
                AddBlankRow();
        }
    }
    AddBlankRow();
    AddBlankRow();
    return 1;
}

// ---------------------------------------------------------------- printout

void CConfigLineeView::addTable(PrintSection &section)
{
    m_report.AddTable(section.table, PrintPlacement::NextLine);
    section.table.ClearRows();
    AddBlankLine(section);
}

int CConfigLineeView::PrintLines()
{
    const bool compact = theCfgIniFile().compactPrint != 0;
    const std::optional<QList<int>> lines = SelectedLines();
    PrintSection section = MakePrintSection(QString());
    AddBlankLine(section);
    if (FilterSelectsNothing(lines)) {
        CPrintText notice = reportvalues::NoticeText(filterNotice(), 14, m_report.GetPageRight());
        m_report.AddText(notice, PrintPlacement::NextLine);
        return 0;
    }
    for (int i : *lines) {
        section.title.SetText(LineTitle(i));
        section.title.SetRect(0, 0, m_report.GetPageRight(), 0);
        m_report.AddText(section.title, PrintPlacement::NextLine);
        section.table = MakePrintSection(QString()).table;
        if (compact)
            printCompact(section, i);
        else
            printDetailed(section, i);
    }
    return 1;
}

void CConfigLineeView::printCompact(PrintSection &section, int line)
{
    SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
    for (const Param &p : LineParams(line)) {
        QString first;
        if (p.row == 4)
            first = QStringLiteral("%1 ( %2 )").arg(p.code, model::Translate(kMessageLabels[p.index]));
        else if (p.row == 8)
            first = QStringLiteral("(%1) %2 %3").arg(p.code, model::Translate("Chiamata Sequenziale"), stepText(p));
        else if (p.row == 9)
            first = QStringLiteral("(%1) %2 %3").arg(p.code, model::Translate("Num. squilli"), stepText(p));
        else
            first = QStringLiteral("%1 ( %2 )").arg(p.code, p.description);
        AddTableRow(&section.table, first, p.value, GetPasswordLevelText(p.level));
    }
    addTable(section);
}

void CConfigLineeView::printDetailed(PrintSection &section, int line)
{
    const QList<Param> params = LineParams(line);
    const QString password = model::Translate("Password");
    const auto row = [&](const Param &p, const QString &value) {
        AddTableRow(&section.table, p.code, value, GetPasswordLevelText(p.level));
    };
    const auto ofRow = [&](int r) {
        QList<Param> out;
        for (const Param &p : params)
            if (p.row == r)
                out << p;
        return out;
    };
    const Param disa = ofRow(1).first();
    SetTableHeader(&section.table, disa.description, Words("( 0 ) %1\n( 1 ) %2", {"Disabilita", "Abilita"}),
                   password);
    row(disa, disa.value);
    addTable(section);

    const Param rings = ofRow(2).first();
    QStringList ringLegend;
    for (int ring = 1; ring <= 5; ++ring)
        ringLegend << QStringLiteral("( %1 ) %2").arg(ring).arg(model::Translate(kRingLabels[ring - 1]));
    SetTableHeader(&section.table, rings.description, ringLegend.join(u'\n'), password);
    row(rings, rings.value);
    addTable(section);

    const Param lineParams = ofRow(3).first();
    SetTableHeader(&section.table, lineParams.description, lineParamsLegend(lineParams.stored.size() > 6), password);
    row(lineParams, lineParams.value);
    addTable(section);

    for (const Param &p : ofRow(4)) {
        SetTableHeader(&section.table, model::Translate(kMessageLabels[p.index]), messageLegend(), password);
        row(p, p.value);
        addTable(section);
    }

    SetTableHeader(&section.table, model::Translate("Black list di linea"), model::Translate("Max. 26 cifre"), password);
    for (const Param &p : ofRow(5))
        row(p, valueOrVuoto(p));
    addTable(section);

    const Param routing = ofRow(6).first();
    SetTableHeader(&section.table, model::Translate("Routing Lirna Cell"), routingLegend(), password);
    row(routing, routing.value);
    addTable(section);

    SetTableHeader(&section.table, model::Translate("Prefisso per routing automatico Lirna Cell"), model::Translate("Max. 4 cifre"),
                   password);
    for (const Param &p : ofRow(7))
        row(p, valueOrVuoto(p));
    addTable(section);

    for (const Param &p : ofRow(8)) {
        SetTableHeader(&section.table, QStringLiteral("%1 %2").arg(model::Translate("Chiamata Sequenziale"), stepText(p)),
                       QStringLiteral("%1 ( 0 ) %2 ( 1 )\n ABCDEFGHILMN: 12 %3")
                           .arg(model::Translate("Disabilita"), model::Translate("Abilita"), model::Translate("Interni")),
                       password);
        row(p, p.value);
        addTable(section);
    }
    for (const Param &p : ofRow(9)) {
        QString legend = QStringLiteral("(0-5)\n (0) %1").arg(model::Translate("Disabilitato"));
        for (int n = 1; n <= 5; ++n)
            legend += QStringLiteral("\n (%1) %1 %2").arg(n).arg(model::Translate("squilli per step"));
        const QString title = QStringLiteral("%1 %2").arg(model::Translate("Num. squilli"), stepText(p));
        SetTableHeader(&section.table, title, legend, password);
        row(p, p.value);
        addTable(section);
    }
}

} // namespace net
