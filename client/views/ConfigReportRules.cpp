#include "client/views/ConfigReportRules.h"

#include "client/views/ReportValues.h"
#include "client/views/SectionReport.h"
#include "model/ConfigModel.h"

namespace net {

namespace configreport {

namespace {

constexpr int kEntryGeneralCall = 23;

// The number of the plan entry a '0'-prefixed value names.
QString entryNumber(const QString &value)
{
    return theConfigModel().GetPncNumberText(CProgParam::LeadingInt(value));
}

} // namespace

const ChoiceList kOnOff = {{0, "Disabilita"}, {1, "Abilita"}};
const ChoiceList kMusicOnHold = {
    {0, "Nessuna"}, {1, "Di fabbrica"}, {2, "Ricevuta da PC"}, {3, "Esterna"}, {4, "Registrata da telefono"}};
const ChoiceList kFlash = {{1, "100ms"}, {2, "270ms"}, {3, "600ms"}, {4, "900ms"}};
const ChoiceList kOperator = {{0, "Disattivo"}, {1, "Attivo"}};
const ChoiceList kDisaMode = {{0, "Disa"}, {1, "Risponditore"}};
const ChoiceList kPaging = {{0, "Paging generale standard"}, {1, "Paging generale con azionamento ATT1"}};
const ChoiceList kNightMode = {{0, "Interruttore"}, {1, "Manuale"}, {2, "Automatico"}};
const ChoiceList kNightActive = {{0, "Disattiva"}, {1, "Attiva"}};

QString ValueText(const QString &value, Rule rule)
{
    switch (rule) {
    case Rule::AsStored:
        return value;
    case Rule::OrVuoto:
        return value.isEmpty() ? model::Translate("Vuoto") : value;
    case Rule::OrNessunaLinea:
        return value.isEmpty() ? model::Translate("Nessuna Linea") : value;
    case Rule::LineEntry:
        if (value.isEmpty())
            return model::Translate("Nessuna Linea");
        // "0" alone means no line: plan entry 0 is never a line's reference.
        if (value.startsWith(u'0') && CProgParam::LeadingInt(value) != 0)
            return entryNumber(value);
        return value;
    case Rule::Extension:
    case Rule::ExtensionVuoto:
        if (value.isEmpty())
            return model::Translate(rule == Rule::Extension ? "Nessuno" : "Vuoto");
        return value.startsWith(u'0') ? entryNumber(value) : value;
    case Rule::Destination:
        return theConfigModel().FormatDestination(value);
    case Rule::Firmware:
        return (value.isEmpty() || value == QStringLiteral("xxxx")) ? model::Translate("Non disponibile") : value;
    }
    return value;
}

QString ParamValue(int n, Rule rule)
{
    const CGeneralParam param = theConfigModel().GetParam(n);
    return reportvalues::OrNotKnown(param, ValueText(param.GetValue(), rule));
}

QString ParamCode(int n)
{
    return theConfigModel().GetParam(n).GetCode();
}

QString ParamDescription(int n)
{
    return theConfigModel().GetParam(n).GetDescription();
}

int ParamLevel(int n)
{
    return theConfigModel().GetParam(n).GetPasswordLevel();
}

QString ChoiceText(const Choice &choice)
{
    return QStringLiteral("%1 ( %2 )").arg(model::Translate(choice.word)).arg(choice.number);
}

QString ChoiceLines(const ChoiceList &choices)
{
    QStringList lines;
    for (const Choice &c : choices)
        lines << ChoiceText(c);
    return lines.join(u'\n');
}

QString GeneralCallNumber()
{
    return theConfigModel().GetPncNumberText(kEntryGeneralCall);
}

QString DestinationValuesText()
{
    return QStringLiteral("%1(%2), %3(99), %4")
        .arg(model::Translate("Tutti"), GeneralCallNumber(), model::Translate("Termina conversazione"),
             QStringLiteral("41-52, 731-737"));
}

QString WeekdayLabel(int day)
{
    static const char *const labels[7] = {"Lunedì (1):",  "Martedì (2):", "Mercoledì (3):", "Giovedì (4):",
                                          "Venerdì (5):", "Sabato (6):",  "Domenica (7):"};
    return (day >= 0 && day < 7) ? model::Translate(labels[day]) : QString();
}

QString LogBufferNotice()
{
    return model::Translate("Buffer log telefonate pieno (80%)");
}

QString SwitchedOffNotice()
{
    return model::Translate("Centralino spento da più di due giorni");
}

} // namespace configreport

namespace configreport {

const std::vector<FeatureRow> &FeatureRows()
{
    using R = Rule;
    static const std::vector<FeatureRow> rows = {
        {237, "1-99 secondi", nullptr, nullptr, R::AsStored, R::OrVuoto, R::AsStored, R::AsStored},
        {4, nullptr, "Attiva su Linea", nullptr, R::OrNessunaLinea, R::OrVuoto, R::AsStored, R::OrNessunaLinea},
        {6, "Max. 26 cifre", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {123, "Max. 30 caratteri", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {13, "Max. 26 cifre", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {122, "Max. 30 caratteri", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {14, nullptr, "Attiva su Linea", nullptr, R::OrNessunaLinea, R::LineEntry, R::OrNessunaLinea,
         R::OrNessunaLinea},
        {15, "Max. 26 cifre", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {121, "Max. 30 caratteri", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
        {30, nullptr, nullptr, &kNightMode, R::AsStored, R::OrVuoto, R::AsStored, R::AsStored},
        {31, nullptr, nullptr, &kNightActive, R::AsStored, R::OrVuoto, R::AsStored, R::AsStored},
        {34, nullptr, nullptr, &kOnOff, R::AsStored, R::OrVuoto, R::AsStored, R::AsStored},
        {33, "hhmmhhmm", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::AsStored, R::OrVuoto},
        {32, "hhmmhhmm", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::AsStored, R::OrVuoto},
        {7, "1 - 9", nullptr, nullptr, R::OrVuoto, R::OrVuoto, R::OrVuoto, R::OrVuoto},
    };
    return rows;
}

const std::vector<int> &FeatureTextOrder()
{
    static const std::vector<int> order = {4, 237, 6, 7, 123, 13, 122, 14, 15, 121, 30, 31, 34, 33, 32};
    return order;
}

QString FeatureValues(const FeatureRow &row)
{
    if (row.choices)
        return ChoiceText(row.choices->front());
    if (row.valuesLabel)
        return QStringLiteral("%1: 1 - 3").arg(model::Translate(row.valuesLabel));
    const QString text = QString::fromUtf8(row.values);
    // Patterns of digits and placeholders are shown as they are.
    if (text == QStringLiteral("hhmmhhmm") || text == QStringLiteral("1 - 9"))
        return text;
    return model::Translate(row.values);
}

} // namespace configreport

namespace configreport {

QList<ClassLine> ClassLines()
{
    const CClassiData classes = theConfigModel().GetClassi();
    QList<ClassLine> lines;
    for (int kind = 0; kind < 2; ++kind) {
        const QString description =
            model::Translate(kind == 0 ? "Classe Abilitazione Telefonica" : "Classe Abilitazione Colleg. Citofonico");
        for (int i = 0; i < CClassiData::kClasses; ++i) {
            CProgParamValue item = kind == 0 ? classes.GetClassFlags(i) : classes.GetIntercomClassFlags(i);
            lines.append({kind == 0, i, item.GetCode(), description,
                          reportvalues::OrNotKnown(item, item.GetValueText()), item.GetPasswordLevel()});
        }
    }
    return lines;
}

} // namespace configreport

} // namespace net
