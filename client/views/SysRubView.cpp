// The system phone book report: every entry of the book copied out of the model,
// its short-dial code, its number as dialled and its note.
#include "client/views/SysRubView.h"

#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

namespace {

struct Entry {
    int shortCode;
    QString number; // as dialled
    QString note;
};

QList<Entry> entries()
{
    const CRubricaData book = theConfigModel().GetRubrica();
    QList<Entry> out;
    for (int i = 0; i < book.GetCount(); ++i) {
        RubricaEntry e;
        if (!book.GetEntry(i, e))
            break;
        // The short-dial code counts from the book's first number, whatever the
        // book's codes start at: the first entry is 000.
        const int code = e.number.GetCode().toInt() - book.GetFirstNumber();
        out.append({code, reportvalues::OrNotKnown(e.number, reportvalues::Display(e.number.GetValueText())),
                    reportvalues::OrNotKnown(e.note, e.note.GetValueText())});
    }
    return out;
}

} // namespace

void CSysRubDoc::WriteSections(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    const auto line = [](const QString &code, const QString &number, const QString &note) {
        return code.leftJustified(10, u' ') + u' ' + number.leftJustified(30, u' ') + u' ' + note + u'\n';
    };
    archive.WriteString(line(model::Translate("Codice"), model::Translate("Numero"), model::Translate("Note")));
    for (const Entry &e : entries())
        archive.WriteString(line(QString::asprintf("[ %03d ]", e.shortCode), e.number, e.note));
}

CSysRubView::CSysRubView(QWidget *parent)
    : CSectionReportView(
          {KindSysRub, "Rubrica di sistema", "SysRubLog.pag", {{"Codice", 50}, {"Numero", 170}, {"Note", 450}}},
          parent)
{
}

void CSysRubView::FillSections()
{
    for (const Entry &e : entries())
        AddListRow(QStringList{QString::asprintf("%03d", e.shortCode), e.number, e.note});
}

int CSysRubView::BuildReport()
{
    const bool compact = theCfgIniFile().compactPrint != 0;
    PrintSection section = MakePrintSection(QString());
    // Only the code's heading is bold and centred; the others keep the table's own heading format.
    using reportvalues::SetHeaderCell;
    SetHeaderCell(section.table, 0, model::Translate("Codice"), 20, PrintFormat::Bold | PrintFormat::Box | PrintFormat::Center);
    SetHeaderCell(section.table, 1, model::Translate("Numero"), 50);
    SetHeaderCell(section.table, 2, model::Translate("Note"), 30);
    int rows = 0;
    for (const Entry &e : entries()) {
        if (compact && e.number.isEmpty() && e.note.isEmpty())
            continue;
        AddTableRow(&section.table, QString::asprintf(" %03d", e.shortCode), e.number, e.note);
        ++rows;
    }
    m_report.AddTable(section.table, PrintPlacement::NextLine);
    if (compact && rows == 0)
        for (const QString &text : {reportvalues::kBlank, model::Translate("Nessun numero in rubrica")}) {
            CPrintText notice = reportvalues::NoticeText(text, 30, m_report.GetPageRight());
            m_report.AddText(notice, PrintPlacement::NextLine);
        }
    return 1;
}

} // namespace net
