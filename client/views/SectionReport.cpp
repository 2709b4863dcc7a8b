#include "client/views/SectionReport.h"

#include "client/views/ReportValues.h"

#include "model/ModelLocale.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

namespace net {

namespace {

// A list cell holds at most this many characters.
constexpr int kMaxCellText = 255;

QString pad(const QString &text, int width)
{
    return text.leftJustified(width, u' ', false);
}

} // namespace

QString GetPasswordLevelText(int level)
{
    switch (level) {
    case 0:
        return model::Translate("Nessuna password");
    case 1:
        return model::Translate("Secondaria");
    case 2:
        return model::Translate("Principale");
    default:
        return model::Translate("Password non definita");
    }
}

// ---------------------------------------------------------------- document

void CSectionReportDoc::Serialize(platform::Archive &archive)
{
    if (archive.IsStoring())
        WriteSections(archive);
}

QString CSectionReportDoc::SectionStart(const QString &title, bool firstOfFile)
{
    return (firstOfFile ? QString() : QStringLiteral("\n\n")) + title + u'\n';
}

QString CSectionReportDoc::ColumnHeader()
{
    return Row(model::Translate("Codice"), model::Translate("Descrizione"), model::Translate("Valore"), model::Translate("Password")) + u'\n';
}

QString CSectionReportDoc::Row(const QString &code, const QString &description, const QString &value,
                               const QString &password)
{
    return u'\n' + pad(code, 10) + u' ' + pad(description, 50) + u' ' + pad(value, 30) + u' ' + pad(password, 10);
}

// ---------------------------------------------------------------- view

const std::vector<ReportColumn> &FiveReportColumns()
{
    static const std::vector<ReportColumn> columns = {
        {"Codice", 50}, {"Descrizione", 300}, {"Valori possibili", 150}, {"Valore", 100}, {"Password", 100}};
    return columns;
}

CSectionReportView::CSectionReportView(SectionReportSetup setup, QWidget *parent)
    : CFatherClassView(parent), m_setup(std::move(setup))
{
    SetSpoolFileName(QString::fromUtf8(m_setup.spoolFile));
}

void CSectionReportView::OnInitialUpdate()
{
    CFatherClassView::OnInitialUpdate();
    if (platform::Document *doc = GetDocument())
        doc->SetTitle(model::Translate(m_setup.title));
    SetViewKind(m_setup.viewKind);
    m_list = this;
    CreateColumns();
    FillList();
    ReloadMainMenu();
}

void CSectionReportView::RetranslateView()
{
    if (platform::Document *doc = GetDocument())
        doc->SetTitle(model::Translate(m_setup.title));
    if (!m_list)
        return;
    m_list->clear();
    m_list->setColumnCount(0);
    CreateColumns();
    FillList();
}

int CSectionReportView::CreateColumns()
{
    if (!m_list)
        return 0;
    QStringList headings;
    for (const ReportColumn &c : m_setup.columns)
        headings << model::Translate(c.heading);
    m_list->setColumnCount(int(headings.size()));
    m_list->setHeaderLabels(headings);
    for (int i = 0; i < int(m_setup.columns.size()); ++i) {
        m_list->setColumnWidth(i, m_setup.columns[size_t(i)].width);
        m_list->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    return 1;
}

int CSectionReportView::FillList()
{
    RowCounter = 0;
    FillSections();
    return 1;
}

int CSectionReportView::AddListRow(const QStringList &texts)
{
    if (!m_list)
        return 0;
    auto *item = new QTreeWidgetItem;
    for (int i = 0; i < texts.size(); ++i)
        item->setText(i, texts[i].left(kMaxCellText));
    m_list->insertTopLevelItem(RowCounter, item);
    ++RowCounter;
    return 1;
}

int CSectionReportView::AddBlankRow()
{
    QStringList blanks;
    for (size_t i = 0; i < m_setup.columns.size(); ++i)
        blanks << QStringLiteral(" ");
    return AddListRow(blanks);
}

int CSectionReportView::SetTableHeader(CPrintTable *table, const QString &text1, const QString &text2,
                                       const QString &text3)
{
    if (!table)
        return 0;
    const int format = PrintFormat::Bold | PrintFormat::Box;
    reportvalues::SetHeaderCell(*table, 0, text1, 20, format);
    reportvalues::SetHeaderCell(*table, 1, text2, 50, format);
    reportvalues::SetHeaderCell(*table, 2, text3, 30, format);
    return 1;
}

int CSectionReportView::AddTableRow(CPrintTable *table, const QString &text1, const QString &text2,
                                    const QString &text3)
{
    if (!table)
        return 0;
    PrintTableCell *cells = table->AddRow();
    if (!cells)
        return 0;
    cells[0].text = text1;
    cells[1].text = text2;
    cells[2].text = text3;
    return 1;
}

CSectionReportView::PrintSection CSectionReportView::MakePrintSection(const QString &title)
{
    PrintSection s;
    const int right = m_report.GetPageRight();
    s.blank.SetFontSize(10);
    s.blank.SetText(QStringLiteral(" "));
    s.blank.SetRect(0, 0, right, 0);
    s.title.SetFontName(QStringLiteral("Arial"));
    s.title.SetFontSize(10);
    s.title.SetRect(0, 0, right, 0);
    s.title.SetFormat(PrintFormat::Bold | PrintFormat::Box | PrintFormat::Center);
    s.title.SetShading(PrintShading::DarkGrey);
    s.title.SetText(title);
    s.table.SetPercentWidths(1);
    s.table.SetPosition(0, 0, -1);
    s.table.SetColumnCount(3);
    return s;
}

void CSectionReportView::StartPrintSection(PrintSection &section)
{
    AddBlankLine(section);
    // The engine moves a text it places: its rectangle is set again each time.
    section.title.SetRect(0, 0, m_report.GetPageRight(), 0);
    m_report.AddText(section.title, PrintPlacement::NextLine);
}

void CSectionReportView::AddBlankLine(PrintSection &section)
{
    section.blank.SetRect(0, 0, m_report.GetPageRight(), 0);
    m_report.AddText(section.blank, PrintPlacement::NextLine);
}

} // namespace net
