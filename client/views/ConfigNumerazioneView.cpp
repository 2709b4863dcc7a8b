// The numbering-plan report: the entries with a number, their numbers as dialled
// and their descriptions in the current language.
#include "client/views/ConfigNumerazioneView.h"

#include "client/views/ReportValues.h"
#include "model/ConfigModel.h"

namespace net {

using reportvalues::kBlank;

namespace {

const char *const kTitle = "Piano di numerazione del centralino PNC";

struct Entry {
    QString number;
    QString description;
};

// Entries in index order; those without a number are left out.
QList<Entry> entries()
{
    QList<Entry> out;
    for (const PncEntry &e : theConfigModel().GetPncTable())
        if (!e.first.isEmpty())
            out.append({reportvalues::Display(e.first), model::Translate(e.second.toUtf8().constData())});
    return out;
}

const std::vector<ReportColumn> &twoColumns()
{
    static const std::vector<ReportColumn> columns = {{"Codice", 100}, {"Descrizione", 500}};
    return columns;
}

} // namespace

void CConfigNumerazioneDoc::WritePnc(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    const auto line = [](const QString &a, const QString &b) {
        return u'\n' + a.leftJustified(10, u' ') + u' ' + b.leftJustified(50, u' ');
    };
    archive.WriteString(SectionStart(model::Translate(kTitle), false));
    archive.WriteString(line(model::Translate("Codice"), model::Translate("Descrizione")) + u'\n');
    for (const Entry &e : entries())
        archive.WriteString(line(e.number, e.description));
}

CConfigNumerazioneView::CConfigNumerazioneView(QWidget *parent)
    : CSectionReportView({KindConfigNumerazione, "Numerazione PNC", "ConfigPncLog.pag", twoColumns()}, parent)
{
}

int CConfigNumerazioneView::FillPncRows()
{
    AddListRow(QStringList{kBlank, model::Translate(kTitle)});
    AddBlankRow();
    for (const Entry &e : entries())
        AddListRow(QStringList{e.number, e.description});
    AddBlankRow();
    return 1;
}

int CConfigNumerazioneView::SetTableHeader(CPrintTable *table, const QString &text1, const QString &text2,
                                           const QString &text3)
{
    Q_UNUSED(text3);
    if (!table)
        return 0;
    reportvalues::SetHeaderCell(*table, 0, text1, 20, PrintFormat::Bold | PrintFormat::Box);
    reportvalues::SetHeaderCell(*table, 1, text2, 50, PrintFormat::Bold | PrintFormat::Box);
    return 1;
}

int CConfigNumerazioneView::AddTableRow(CPrintTable *table, const QString &text1, const QString &text2,
                                        const QString &text3)
{
    Q_UNUSED(text3);
    PrintTableCell *cells = table ? table->AddRow() : nullptr;
    if (!cells)
        return 0;
    cells[0].text = text1;
    cells[1].text = text2;
    return 1;
}

int CConfigNumerazioneView::PrintPnc()
{
    PrintSection section = MakePrintSection(model::Translate(kTitle));
    section.table.SetColumnCount(2);
    StartPrintSection(section);
    SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Descrizione"), QString());
    for (const Entry &e : entries())
        AddTableRow(&section.table, e.number, e.description, QString());
    m_report.AddTable(section.table, PrintPlacement::NextLine);
    return 1;
}

} // namespace net
