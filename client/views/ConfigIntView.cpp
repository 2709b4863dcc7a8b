// The extensions report: which extensions it shows, their seventeen settings,
// the window's list, the printout and the text report.
#include "client/views/ConfigIntView.h"

#include "client/views/ConfigReportRules.h"
#include "client/views/ReportValues.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

namespace net {

using reportvalues::kBlank;
using reportvalues::Words;

namespace extreport {

namespace {

constexpr int kFirstEntry = 11; // numbering-plan entry of the first extension

// The eight positions of the supplementary parameters, as the detailed printout explains them.
QString supplementaryLegend()
{
    QString text = QStringLiteral("ABCDEFGH\n");
    text += Words("  A %1:\n    0 %2\n    1 %3\n", {"Impegno Immediato", "Disabilitato", "Abilitato"});
    text += QStringLiteral("  B %1:\n    0 99ms\n    1 199ms\n    2 299ms\n    3 399ms\n    4 499ms\n    5 599ms\n"
                           "    6 699ms\n    7 799ms\n    8 899ms\n")
                .arg(model::Translate("Tempo di svincolo"));
    // The recall key lasts milliseconds in every step.
    text += QStringLiteral("  C %1:\n    0 80ms\n    1 180ms\n    2 280ms\n    3 380ms\n    4 480ms\n    5 580ms\n"
                           "    6 680ms\n    7 780ms\n    8 880ms\n")
                .arg(model::Translate("Durata tasto R"));
    text += Words("  D %1:\n    0 %2\n    1 %3\n  E %4:\n    0 %5\n    1 %6\n",
                  {"Tono di avviso", "Disabilitato", "Abilitato", "Inclusione", "Disabilitato", "Abilitato"});
    text += Words("  F %1:\n    0 %2\n    1 %3\n  G %4:\n    0 %5\n    1 %6\n",
                  {"Esclusione Soneria giorno", "Disabilitato", "Abilitato", "Esclusione Soneria notte",
                   "Disabilitato", "Abilitato"});
    text += Words("  H %1:\n    0 %2\n    1 %3\n    2 %4", {"Tipo telefono", "BCA", "Director", "KTS"});
    return text;
}

template <typename Item>
Setting make(int number, Item item, Rule rule, QString listValues, QString printedValues, QString listChoice = {})
{
    Setting s;
    s.number = number;
    s.code = item.GetCode();
    // The description comes translated from the item; translating it again would
    // take a translated text for an Italian one.
    s.description = item.GetDescription();
    s.level = item.GetPasswordLevel();
    s.value = item.GetValueText();
    s.notHeld = reportvalues::NotHeld(item);
    s.rule = rule;
    s.listValues = std::move(listValues);
    s.listChoice = std::move(listChoice);
    s.printedValues = std::move(printedValues);
    return s;
}

} // namespace

QList<Setting> Settings(int p)
{
    CInternoData d = theConfigModel().GetInterno(p);
    const QString onOff = configreport::ChoiceText(configreport::kOnOff[0]);
    const QString onOffChoice = configreport::ChoiceText(configreport::kOnOff[1]);
    const QString lines = Words("%1 ( 0 ) %2 ( 1 )\nABC: 3LU", {"Disabilita", "Abilita"});
    const QString extensions = QStringLiteral("41-52");
    const QString onLine = Words("%1: 1 - 3", {"Attiva su Linea"});

    CGeneralParam alarm = d.GetAlarmClock();
    Setting alarmRow;
    alarmRow.number = 2;
    alarmRow.code = alarm.GetCode();
    alarmRow.description = alarm.GetDescription();
    alarmRow.level = alarm.GetPasswordLevel();
    alarmRow.value = alarm.GetValue();
    alarmRow.notHeld = reportvalues::NotHeld(alarm);
    alarmRow.rule = Rule::OrVuoto;
    alarmRow.listValues = alarmRow.printedValues = QStringLiteral("hhmm");

    QList<Setting> out;
    out << make(1, d.GetName(), Rule::OrVuoto, model::Translate("Max. 16 caratteri"),
                Words("%1:\n %2", {"Nome interno", "Max. 16 caratteri"}));
    out << alarmRow;
    out << make(3, d.GetClass(), Rule::AsStored, QStringLiteral("1-8/1-8/1-8/1-8"),
                Words("ABCD ( 0 - 8 )\n  A = %1\n  B = %2\n  C = %3\n  D = %4",
                      {"Classi di abilitazione Giorno", "Classi di abilitazione Notte",
                       "Classe Collegamento Citofonico giorno", "Classe Collegamento Citofonico notte"}));
    out << make(4, d.GetOutgoingLines(), Rule::AsStored, onOff, lines, onOffChoice);
    out << make(5, d.GetIncomingLines(), Rule::AsStored, onOff, lines, onOffChoice);
    out << make(6, d.GetPickupForAbsent(), Rule::AsStored, onOff, lines, onOffChoice);
    out << make(7, d.GetSupplementaryParams(), Rule::AsStored, QStringLiteral("0-1/0-8/0-8/0-1/0-1/0-1/0-1/0-2"),
                supplementaryLegend());
    out << make(8, d.GetDndSetting(), Rule::AsStored, onOff,
                Words("I C1 C2 C3 L1 L2 L3\n %1 ( 0 ) %2 ( 1 )\n", {"Disabilita", "Abilita"}) +
                    Words("  I %1\n", {"Chiamate interne"}) + Words("  C1 C2 C3 %1\n", {"Campanelli"}) +
                    Words("  L1 L2 L3 %1", {"Linee"}),
                onOffChoice);
    out << make(9, d.GetDndActive(), Rule::AsStored, Words("%1 ( 0 ) %2 ( 1 )", {"Disattiva", "Attiva"}),
                Words(" %1 ( 0 ) %2 ( 1 )", {"Disattiva", "Attiva"}));
    out << make(10, d.GetDivertImmediate(), Rule::DialOrNessuno, extensions, extensions);
    out << make(11, d.GetDivertTimed(), Rule::DialOrNessuno, extensions, extensions);
    out << make(12, d.GetDivertBusy(), Rule::DialOrNessuno, extensions, extensions);
    const QString digits26 = model::Translate("Max. 26 cifre");
    out << make(13, d.GetExternalDivertNumber(), Rule::DialOrVuoto, digits26, digits26);
    out << make(14, d.GetExternalDivert(), Rule::OrNessunaLinea, onLine, onLine);
    const QString characters30 = model::Translate("Max. 30 caratteri");
    out << make(15, d.GetExternalDivertNote(), Rule::OrVuoto, characters30, characters30);
    out << make(16, d.GetGroups(), Rule::AsStored, Words("  ( 0 ) %1", {"Non appartenente al gruppo"}),
                Words("XXXXXXX\n ( 0 ) %1 ( 1 ) %2", {"Non appartenente al gruppo", "Appartenente al gruppo"}),
                Words("  ( 1 ) %1", {"Appartenente al gruppo"}));
    const QString digits4 = model::Translate("Max. 4 cifre");
    Setting password = make(17, d.GetSecondaryPassword(), Rule::OrVuoto, digits4, digits4);
    password.secret = true;
    out << password;
    return out;
}

QString ValueText(const Setting &s)
{
    if (s.secret)
        return reportvalues::PasswordValue(s.value, s.level, s.rule == Rule::OrVuoto, s.notHeld);
    if (s.notHeld)
        return reportvalues::NotKnownText();
    switch (s.rule) {
    case Rule::AsStored:
        return s.value;
    case Rule::OrVuoto:
        return reportvalues::OrVuoto(s.value);
    case Rule::DialOrNessuno:
        if (s.value.isEmpty())
            return model::Translate("Nessuno");
        // A diversion is kept as the target's numbering-plan reference: show its number.
        if (s.value.startsWith(u'0'))
            return reportvalues::Display(theConfigModel().GetPncNumberText(CProgParam::LeadingInt(s.value)));
        return reportvalues::Display(s.value);
    case Rule::DialOrVuoto:
        return reportvalues::DisplayOrVuoto(s.value);
    case Rule::OrNessunaLinea:
        return s.value.isEmpty() ? model::Translate("Nessuna Linea") : s.value;
    }
    return s.value;
}

QString ExtensionNumber(int p)
{
    return reportvalues::Display(theConfigModel().GetPncTable()[size_t(kFirstEntry + p)].first);
}

QString ExtensionKey(int p)
{
    return QStringLiteral("0%1").arg(kFirstEntry + p);
}

QList<int> SelectedExtensions()
{
    const CConfigModel &model = theConfigModel();
    QString filter;
    bool filtering;
    if (model.GetAccessLevel() == 3) {
        filter = model.GetLoginExtension();
        filtering = true;
    } else {
        filter = theCfgIniFile().GetExtensionPrintFilter();
        filtering = !filter.isEmpty();
    }
    if (!filter.isEmpty() && !filter.startsWith(u'0'))
        filter = QStringLiteral("0%1").arg(model.FindPncIndex(filter));
    QList<int> out;
    for (int p = 0; p < CConfigModel::kExtensions; ++p)
        if (!filtering || filter == ExtensionKey(p))
            out << p;
    return out;
}

QList<int> TextReportExtensions()
{
    const CConfigModel &model = theConfigModel();
    const bool own = model.GetAccessLevel() == 3;
    const QString login = model.GetLoginExtension();
    QList<int> out;
    for (int p = 0; p < CConfigModel::kExtensions; ++p)
        if (!own || login == ExtensionKey(p) || login == ExtensionNumber(p))
            out << p;
    return out;
}

} // namespace extreport

using namespace extreport;

// ---------------------------------------------------------------- text report

void CConfigIntDoc::WriteSections(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(SectionStart(model::Translate("Interni"), false));
    // The note comes last in the text report.
    static const int order[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15};
    for (int p : TextReportExtensions()) {
        archive.WriteString(QStringLiteral("\n%1 %2\n").arg(model::Translate("Interno"), ExtensionNumber(p)));
        archive.WriteString(ColumnHeader());
        const QList<Setting> settings = Settings(p);
        for (int number : order) {
            const Setting &s = settings[number - 1];
            archive.WriteString(Row(s.code, s.description, ValueText(s), GetPasswordLevelText(s.level)));
        }
        archive.WriteString(QStringLiteral("\n"));
    }
}

// ---------------------------------------------------------------- list

CConfigIntView::CConfigIntView(QWidget *parent)
    : CSectionReportView({KindConfigInt, "Configurazione interni", "ConfigInterniLog.pag", FiveReportColumns()},
                         parent)
{
}

void CConfigIntView::FillExtensionRows()
{
    RowCounter = 0;
    AddListRow(kBlank, model::Translate("Interni"), kBlank, kBlank, kBlank);
    AddBlankRow();
    for (int p : SelectedExtensions()) {
        AddListRow(kBlank, QStringLiteral("%1 %2").arg(model::Translate("Interno"), ExtensionNumber(p)), kBlank, kBlank,
                   kBlank);
        AddBlankRow();
        for (const Setting &s : Settings(p)) {
            AddListRow(s.code, s.description, s.listValues, ValueText(s), GetPasswordLevelText(s.level));
            if (!s.listChoice.isEmpty()) {
                const QString empty = s.number == 16 ? kBlank : QString();
                AddListRow(empty, empty, s.listChoice, empty, empty);
            }
            AddBlankRow();
        }
    }
    AddBlankRow();
    AddBlankRow();
}

// ---------------------------------------------------------------- printout

int CConfigIntView::BuildReport()
{
    const bool compact = theCfgIniFile().compactPrint != 0;
    PrintSection section = MakePrintSection(QString());
    AddBlankLine(section);
    for (int p : SelectedExtensions()) {
        section.title.SetText(QStringLiteral("%1 %2").arg(model::Translate("Interno"), ExtensionNumber(p)));
        section.title.SetRect(0, 0, m_report.GetPageRight(), 0);
        m_report.AddText(section.title, PrintPlacement::NextLine);
        // A new table for every extension.
        PrintSection fresh = MakePrintSection(QString());
        section.table = fresh.table;
        const QList<Setting> settings = Settings(p);
        if (compact)
            printCompact(section, settings);
        else
            printDetailed(section, settings);
    }
    return 1;
}

void CConfigIntView::printCompact(PrintSection &section, const QList<Setting> &settings)
{
    SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
    for (const Setting &s : settings)
        AddTableRow(&section.table, QStringLiteral("%1 ( %2 )").arg(s.code, s.description), ValueText(s),
                    GetPasswordLevelText(s.level));
    m_report.AddTable(section.table, PrintPlacement::NextLine);
    section.table.ClearRows();
    AddBlankLine(section);
}

void CConfigIntView::printDetailed(PrintSection &section, const QList<Setting> &settings)
{
    for (const Setting &s : settings) {
        QString value = ValueText(s);
        if (s.notHeld)
            ; // "non noto" (or the password's mask), whatever the value
        else if (s.number == 3 && s.value.isEmpty())
            value = model::Translate("Vuoto");
        else if (s.number == 15)
            value = reportvalues::OrVuoto(s.value.trimmed());
        SetTableHeader(&section.table, s.description, s.printedValues, model::Translate("Password"));
        AddTableRow(&section.table, s.code, value, GetPasswordLevelText(s.level));
        m_report.AddTable(section.table, PrintPlacement::NextLine);
        section.table.ClearRows();
        AddBlankLine(section);
    }
    AddBlankLine(section);
}

} // namespace net
