// The intercom report: its eleven settings, the window's list, the printout
// and the text report. Nothing depends on the login or on the interface fitted.
#include "client/views/ConfigCitofonoView.h"

#include "client/views/ConfigReportRules.h"
#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

using reportvalues::kBlank;
using reportvalues::Words;

namespace intercomreport {

namespace {

template <typename Item>
Setting make(int number, Item item, QString value, QString listValues, QString printedValues = {})
{
    Setting s;
    s.number = number;
    s.code = item.GetCode();
    s.description = item.GetDescription();
    s.level = item.GetPasswordLevel();
    s.value = s.listValue = reportvalues::OrNotKnown(item, value);
    s.printedValues = printedValues.isNull() ? listValues : printedValues;
    s.listValues = std::move(listValues);
    return s;
}

} // namespace

QList<Setting> Settings()
{
    CCitofonoData d = theConfigModel().GetCitofono();
    const auto text = [](CProgParamValue item) { return item.GetValueText(); };
    const QString seconds = model::Translate("secondi");
    QList<Setting> out;
    out << make(1, d.GetRelayMode(1), text(d.GetRelayMode(1)), QStringLiteral("1 - 2"));
    out << make(2, d.GetRelayMode(4), text(d.GetRelayMode(4)), QStringLiteral("1 - 3"));
    for (int t = 0; t < 3; ++t)
        out << make(3 + t, d.GetRelayTimer(t), text(d.GetRelayTimer(t)), QStringLiteral("1 - 9 %1").arg(seconds));
    out << make(6, d.GetCallDuration(), text(d.GetCallDuration()), QStringLiteral("0 - 60 %1").arg(seconds));
    out << make(7, d.GetFollowMeEnable(), configreport::ValueText(text(d.GetFollowMeEnable()),
                                                                 configreport::Rule::OrNessunaLinea),
                Words("%1: 1 - 3", {"Attiva su Linea"}), Words("%1: 1 - 3 ", {"Attiva su Linea"}));
    out << make(8, d.GetFollowMeNumber(), reportvalues::OrVuoto(text(d.GetFollowMeNumber())),
                model::Translate("Max. 26 cifre"));
    CProgParamValue ring = d.GetFollowMeRing();
    Setting ringRow = make(9, ring, text(ring), QStringLiteral("1 - 3"));
    if (!reportvalues::NotHeld(ring))
        ringRow.listValue = QStringLiteral("%1 %2").arg(model::Translate("Campanello")).arg(ring.GetByteValue());
    out << ringRow;
    CGeneralParam message = theConfigModel().GetParam(16);
    Setting messageRow = make(10, message, message.GetValue(), Words("%1 ( 0 )", {"Disattiva"}),
                              Words(" %1 ( 0 ) %2 ( 1 )", {"Disattiva", "Attiva"}));
    messageRow.listChoice = Words("%1 ( 1 )", {"Attiva"});
    out << messageRow;
    out << make(11, d.GetFollowMeNote(), reportvalues::OrVuoto(text(d.GetFollowMeNote())),
                model::Translate("Max. 30 caratteri"));
    return out;
}

} // namespace intercomreport

using namespace intercomreport;

namespace {

const char *const kTitle = "Impostazioni interfaccia citofonica";

} // namespace

void CConfigCitofonoDoc::WriteIntercom(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(SectionStart(model::Translate(kTitle), false));
    archive.WriteString(ColumnHeader());
    for (const Setting &s : Settings())
        archive.WriteString(Row(s.code, s.description, s.value, GetPasswordLevelText(s.level)));
}

CConfigCitofonoView::CConfigCitofonoView(QWidget *parent)
    : CSectionReportView({KindConfigCitofono, "Configurazione citofono", "ConfigCitoLog.pag", FiveReportColumns()},
                         parent)
{
}

void CConfigCitofonoView::FillIntercomRows()
{
    AddListRow(kBlank, model::Translate(kTitle), kBlank, kBlank, kBlank);
    AddBlankRow();
    for (const Setting &s : Settings()) {
        AddListRow(s.code, s.description, s.listValues, s.listValue, GetPasswordLevelText(s.level));
        if (!s.listChoice.isEmpty())
            AddListRow(kBlank, kBlank, s.listChoice, kBlank, kBlank);
        AddBlankRow();
    }
    AddBlankRow();
    AddBlankRow();
}

void CConfigCitofonoView::PrintIntercom()
{
    PrintSection section = MakePrintSection(model::Translate(kTitle));
    StartPrintSection(section);
    const QList<Setting> settings = Settings();
    if (theCfgIniFile().compactPrint != 0) {
        SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
        for (const Setting &s : settings)
            AddTableRow(&section.table, QStringLiteral("[ %1 ] %2").arg(s.code, s.description), s.value,
                        GetPasswordLevelText(s.level));
        m_report.AddTable(section.table, PrintPlacement::NextLine);
        return;
    }
    for (const Setting &s : settings) {
        SetTableHeader(&section.table, s.description, s.printedValues, model::Translate("Password"));
        AddTableRow(&section.table, s.code, s.value, GetPasswordLevelText(s.level));
        m_report.AddTable(section.table, PrintPlacement::NextLine);
        section.table.ClearRows();
        // The two relay modes stand together, and so do the three relay timers.
        if (s.number == 2 || s.number >= 5)
            AddBlankLine(section);
    }
}

} // namespace net
