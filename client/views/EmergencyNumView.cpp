// The special numbers report: its sections, the window's list, the printout and
// the text report. Every value is a general parameter.
#include "client/views/EmergencyNumView.h"

#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

using namespace reportvalues;

namespace {

constexpr int kFirstBinding = 157; // the extensions bound to black-list number i: 157 + i
constexpr int kFirstExtensionEntry = 11;

struct NumberSection {
    const char *title;
    int first;
};

// The six sections of ten numbers, in the order of the list and the text report.
const NumberSection kSections[6] = {
    {"Numeri di emergenza", 127},
    {"Numeri di telegestione", 137},
    {"Black list generale", 147},
    {"numeri per teleazionamento relay da remoto", 174},
    {"numeri per riconoscimento fax", 184},
    {"numeri per teleazionamento relay su base CLI", 194},
};
constexpr int kBlackList = 2;
const char *const kBoundTitle = "Derivati abbinati alla Black list generale";
const char *const kIntercomCodesTitle = "Codici citofonici";

QList<int> tenFrom(int first)
{
    QList<int> out;
    for (int i = 0; i < 10; ++i)
        out << first + i;
    return out;
}

// "[ code ] (Numero tel i)": the label of the i-th number of a section.
QString numberLabel(int n, int i)
{
    return QStringLiteral("[ %1 ] (%2 %3)").arg(theConfigModel().GetParam(n).GetCode(), model::Translate("Numero tel")).arg(i);
}

QString textLine(const QString &a, const QString &b, const QString &c)
{
    return a.leftJustified(25, u' ') + u' ' + b.leftJustified(40, u' ') + u' ' + c.leftJustified(10, u' ') + u'\n';
}

} // namespace

QString emergencyreport::BoundExtensions(const QString &binding)
{
    QString out;
    for (int j = 0; j < binding.size() && j < CConfigModel::kExtensions; ++j)
        if (binding[j] == u'1')
            out += Display(theConfigModel().GetPncNumberText(kFirstExtensionEntry + j)) + u' ';
    return out;
}

// ---------------------------------------------------------------- text report

void CEmergencyNumDoc::WriteSections(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    CConfigModel &model = theConfigModel();
    archive.WriteString(HeaderLinesText() + u'\n');
    const auto heading = [&](const char *title, const char *numberHeading) {
        archive.WriteString(model::Translate(title) + u'\n');
        archive.WriteString(u'\n' + textLine(model::Translate("Codice"), model::Translate(numberHeading), model::Translate("Password")));
    };
    // Each line names the number's own password level.
    for (int s = 0; s < 6; ++s) {
        heading(kSections[s].title, "Numero");
        for (int i = 0; i < 10; ++i) {
            CGeneralParam p = model.GetParam(kSections[s].first + i);
            archive.WriteString(textLine(numberLabel(kSections[s].first + i, i),
                                         OrNotKnown(p, DisplayOrVuoto(p.GetValue())),
                                         GetPasswordLevelText(p.GetPasswordLevel())));
        }
        archive.WriteString(QStringLiteral("\n"));
        if (s != kBlackList)
            continue;
        heading(kBoundTitle, "Derivati");
        for (int i = 0; i < 10; ++i) {
            CGeneralParam p = model.GetParam(kFirstBinding + i);
            archive.WriteString(textLine(numberLabel(kFirstBinding + i, i),
                                         OrNotKnown(p, OrVuoto(emergencyreport::BoundExtensions(p.GetValue()))),
                                         GetPasswordLevelText(p.GetPasswordLevel())));
        }
        archive.WriteString(QStringLiteral("\n"));
    }
}

// ---------------------------------------------------------------- list

CEmergencyNumView::CEmergencyNumView(QWidget *parent)
    : CSectionReportView({KindEmergencyNum,
                          "Num. Emergenza/Telegestione",
                          "EmergencyNumLog.pag",
                          {{"Codice", 200}, {"Numero", 200}, {"Password", 100}}},
                         parent)
{
}

void CEmergencyNumView::FillSections()
{
    CConfigModel &model = theConfigModel();
    const auto row = [this](const QString &label, const QString &value, int level) {
        AddListRow(QStringList{label, value, GetPasswordLevelText(level)});
    };
    AddBlankRow();
    for (int s = 0; s < 6; ++s) {
        AddListRow(QStringList{kBlank, model::Translate(kSections[s].title), kBlank});
        AddBlankRow();
        for (int i = 0; i < 10; ++i) {
            CGeneralParam p = model.GetParam(kSections[s].first + i);
            row(numberLabel(kSections[s].first + i, i), OrNotKnown(p, DisplayOrVuoto(p.GetValue())),
                p.GetPasswordLevel());
            if (s == kBlackList) {
                CGeneralParam binding = model.GetParam(kFirstBinding + i);
                row(QStringLiteral("[ %1 ] (%2)").arg(binding.GetCode(), model::Translate("Derivati abilitati")),
                    OrNotKnown(binding, Display(binding.GetValue())), binding.GetPasswordLevel());
            }
        }
        AddBlankRow();
        AddBlankRow();
    }
    AddListRow(QStringList{kBlank, model::Translate(kIntercomCodesTitle), kBlank});
    AddBlankRow();
    for (int n = 8; n <= 12; ++n) {
        CGeneralParam p = model.GetParam(n);
        row(QStringLiteral("[ %1 ] (%2)").arg(p.GetCode(), p.GetDescription()),
            OrNotKnown(p, DisplayOrVuoto(p.GetValue())), p.GetPasswordLevel());
    }
}

// ---------------------------------------------------------------- printout

int CEmergencyNumView::BuildReport()
{
    for (int s = 0; s < 6; ++s) {
        printSection(model::Translate(kSections[s].title), model::Translate("Numero"), tenFrom(kSections[s].first), false);
        if (s == kBlackList)
            printSection(model::Translate(kBoundTitle), model::Translate("Derivati"), tenFrom(kFirstBinding), true);
    }
    printSection(model::Translate(kIntercomCodesTitle), model::Translate("Numero"), {8, 9, 10, 11, 12}, false);
    return 1;
}

void CEmergencyNumView::printSection(const QString &title, const QString &numberHeading, const QList<int> &params,
                                     bool boundExtensions)
{
    const int right = m_report.GetPageRight();
    const bool compact = theCfgIniFile().compactPrint != 0;
    CPrintText titleText;
    titleText.SetFontSize(10);
    titleText.SetFormat(PrintFormat::Bold | PrintFormat::Box | PrintFormat::Center);
    titleText.SetShading(PrintShading::DarkGrey);
    titleText.SetRect(0, 0, right, 0);
    titleText.SetText(title);
    m_report.AddText(titleText, PrintPlacement::NextLine);

    CPrintTable table;
    table.SetPercentWidths(1);
    table.SetPosition(0, 0, -1);
    table.SetColumnCount(3);
    // Only the code's heading is bold and centred; the others keep the table's own format.
    SetHeaderCell(table, 0, model::Translate("Codice"), 20, PrintFormat::Bold | PrintFormat::Box | PrintFormat::Center);
    SetHeaderCell(table, 1, numberHeading, 50);
    SetHeaderCell(table, 2, model::Translate("Password"), 30);
    int rows = 0;
    for (int n : params) {
        CGeneralParam p = theConfigModel().GetParam(n);
        QString value;
        if (NotHeld(p)) {
            value = NotKnownText();
        } else if (boundExtensions) {
            value = emergencyreport::BoundExtensions(p.GetValue());
            if (value.isEmpty())
                value = model::Translate("Nessun derivato abbinato");
        } else {
            if (p.GetValue().isEmpty() && compact)
                continue;
            value = DisplayOrVuoto(p.GetValue());
        }
        AddTableRow(&table, p.GetCode(), value, GetPasswordLevelText(p.GetPasswordLevel()));
        ++rows;
    }
    m_report.AddTable(table, PrintPlacement::NextLine);
    if (compact && rows == 0) {
        CPrintText none = NoticeText(model::Translate("Nessun numero configurato"), 20, right);
        m_report.AddText(none, PrintPlacement::NextLine);
    }
    CPrintText spacer;
    spacer.SetFontSize(10);
    spacer.SetRect(0, 0, right, 0);
    spacer.SetText(kBlank);
    m_report.AddText(spacer, PrintPlacement::NextLine);
}

} // namespace net
