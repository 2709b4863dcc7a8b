// The general configuration report's window: its list rows and its printout.
#include "client/views/ConfigView.h"

#include "client/views/ConfigReportRules.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"

#include <functional>

namespace net {

using namespace configreport;

namespace {

const QString kBlank = QStringLiteral(" ");

// How the list decorates a parameter's description.
enum class Decor {
    Plain,
    PE,         // "%s PE %d", 1 to 3
    LineNumber, // "%s %d: %s" with "Linea", 1 to 3
    Selection,  // "%s (%d)", 0 to 9
    Message,    // "%s: %s" with "Messaggio"
    Weekday,    // "%s%s" with the weekday label
    GroupName,  // "%s %d" with "Nome gruppo", 0 to 6
};

// What the "Valori possibili" column shows.
enum class Values {
    None,
    Text,       // a text to translate
    Pattern,    // a pattern shown as it is
    Choices,    // the first choice, further choices on rows of their own
    Seconds300, // "0 - 300 %s" with "secondi"
    Seconds99,  // "0 - 99 %s" with "secondi"
    Printing,   // "Stampa continua / Avviso" and its four combinations below
    Destination,
};

// One entry of the general section in list order: one parameter or a group.
struct GeneralEntry {
    int first, last;
    Decor decor;
    Values values;
    const char *text;
    const ChoiceList *choices;
    Rule rule;
    bool together; // the group's rows follow each other directly, one blank row after the group
};

const std::vector<GeneralEntry> &generalEntries()
{
    using D = Decor;
    using V = Values;
    using R = Rule;
    static const std::vector<GeneralEntry> entries = {
        {118, 120, D::Plain, V::Text, "Max. 80 caratteri", nullptr, R::OrVuoto, true},
        {0, 0, D::Plain, V::Choices, nullptr, &kMusicOnHold, R::AsStored, false},
        {1, 1, D::Plain, V::Text, "Max. 4 cifre", nullptr, R::OrVuoto, false},
        {2, 2, D::Plain, V::Text, "Max. 4 cifre", nullptr, R::OrVuoto, false},
        {3, 3, D::Plain, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {5, 5, D::Plain, V::Choices, nullptr, &kFlash, R::AsStored, false},
        {17, 17, D::Plain, V::Text, "0 o 9", nullptr, R::AsStored, false},
        {18, 18, D::Plain, V::Seconds300, nullptr, nullptr, R::AsStored, false},
        {19, 20, D::Plain, V::Seconds99, nullptr, nullptr, R::AsStored, false},
        {21, 21, D::Plain, V::Pattern, "41-52, 731-737", nullptr, R::Extension, false},
        {22, 22, D::Plain, V::Choices, nullptr, &kOperator, R::AsStored, false},
        {23, 25, D::Plain, V::Pattern, "41-52", nullptr, R::Extension, false},
        {26, 28, D::PE, V::Pattern, "41-52", nullptr, R::Extension, true},
        {29, 29, D::Plain, V::Printing, nullptr, nullptr, R::AsStored, false},
        {126, 126, D::Plain, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {52, 52, D::Plain, V::Choices, nullptr, &kDisaMode, R::AsStored, false},
        {64, 66, D::LineNumber, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {39, 39, D::Plain, V::Pattern, "1 - 99", nullptr, R::AsStored, false},
        {53, 53, D::Plain, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {54, 63, D::Selection, V::Destination, nullptr, nullptr, R::Destination, false},
        {36, 37, D::Plain, V::Destination, nullptr, nullptr, R::Destination, false},
        {40, 43, D::Message, V::Pattern, "1 - 5", nullptr, R::AsStored, false},
        {44, 44, D::Plain, V::Pattern, "1 - 5", nullptr, R::AsStored, false},
        {45, 51, D::Weekday, V::Pattern, "hhmmhhmm", nullptr, R::AsStored, false},
        {67, 69, D::LineNumber, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {38, 38, D::Plain, V::Choices, nullptr, &kPaging, R::AsStored, false},
        {204, 206, D::Plain, V::Choices, nullptr, &kOnOff, R::AsStored, false},
        {115, 115, D::Plain, V::Pattern, "xx.yy", nullptr, R::Firmware, false},
        {117, 117, D::Plain, V::Pattern, "GGMMAAoommss", nullptr, R::Firmware, false},
        {125, 125, D::Plain, V::None, nullptr, nullptr, R::AsStored, false},
        {167, 173, D::GroupName, V::Text, "Max. 20 caratteri", nullptr, R::OrVuoto, false},
    };
    return entries;
}

// The description of parameter n, the i-th of its entry, as the list shows it.
QString listDescription(const GeneralEntry &e, int n, int i)
{
    const QString d = ParamDescription(n);
    switch (e.decor) {
    case Decor::Plain:
        return d;
    case Decor::PE:
        return QStringLiteral("%1 PE %2").arg(d).arg(i + 1);
    case Decor::LineNumber:
        return QStringLiteral("%1 %2: %3").arg(model::Translate("Linea")).arg(i + 1).arg(d);
    case Decor::Selection:
        return QStringLiteral("%1 (%2)").arg(d).arg(i);
    case Decor::Message:
        return QStringLiteral("%1: %2").arg(model::Translate("Messaggio"), d);
    case Decor::Weekday:
        return WeekdayLabel(i) + d;
    case Decor::GroupName:
        return QStringLiteral("%1 %2").arg(model::Translate("Nome gruppo")).arg(i);
    }
    return d;
}

QString secondsText(const char *range)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(range), model::Translate("secondi"));
}

// The possible values on the parameter's own row, and the rows below it.
QString firstValues(const GeneralEntry &e)
{
    switch (e.values) {
    case Values::None:
        return QString();
    case Values::Text:
        return model::Translate(e.text);
    case Values::Pattern:
        return QString::fromUtf8(e.text);
    case Values::Choices:
        return ChoiceText(e.choices->front());
    case Values::Seconds300:
        return secondsText("0 - 300");
    case Values::Seconds99:
        return secondsText("0 - 99");
    case Values::Printing:
        return model::Translate("Stampa continua / Avviso");
    case Values::Destination:
        return DestinationValuesText();
    }
    return QString();
}

// "(0)      No                 No" and its siblings: continuous printing and notice.
QStringList printingCombinations()
{
    static const char *const words[4][2] = {{"No", "No"}, {"No", "Si"}, {"Si", "No"}, {"Si", "Si"}};
    QStringList lines;
    for (int k = 0; k < 4; ++k)
        lines << QStringLiteral("(%1)      %2                 %3")
                     .arg(k)
                     .arg(model::Translate(words[k][0]), model::Translate(words[k][1]));
    return lines;
}

QStringList moreValues(const GeneralEntry &e)
{
    QStringList rows;
    if (e.values == Values::Choices)
        for (size_t k = 1; k < e.choices->size(); ++k)
            rows << ChoiceText((*e.choices)[k]);
    else if (e.values == Values::Printing)
        rows = printingCombinations();
    return rows;
}

// The first cell of a compact printed row of parameter n, the i-th of its entry.
QString compactText(const GeneralEntry &e, int n, int i)
{
    const QString code = ParamCode(n);
    const QString d = ParamDescription(n);
    if (n == 23)
        return QStringLiteral("[ %1 ] %2 \n %3 \n %4").arg(code, d, LogBufferNotice(), SwitchedOffNotice());
    switch (e.decor) {
    case Decor::PE:
        return QStringLiteral("[ %1 ] %2 PE %3").arg(code, d).arg(i + 1);
    case Decor::Selection:
        return QStringLiteral("[ %1 ] %2 (%3)").arg(code, d).arg(i);
    case Decor::Message:
        return QStringLiteral("[ %1 ] %2: %3").arg(code, model::Translate("Messaggio"), d);
    case Decor::Weekday:
        return QStringLiteral("[%1] %2%3").arg(code, WeekdayLabel(i), d);
    case Decor::LineNumber:
        // Only the fax recognition carries its line number.
        if (n >= 67)
            return QStringLiteral("[ %1 ] %2 \n %3 %4").arg(code, d, model::Translate("Linea")).arg(i + 1);
        break;
    case Decor::GroupName:
        return QStringLiteral("[ %1 ] %2 %3").arg(code, model::Translate("Nome gruppo")).arg(i + 1);
    case Decor::Plain:
        break;
    }
    return QStringLiteral("[ %1 ] %2").arg(code, d);
}

// The compact printout shows "Vuoto" for an empty operator, notice, answering-machine or fax extension.
Rule compactRule(const GeneralEntry &e, int n)
{
    return (e.rule == Rule::Extension && n <= 25) ? Rule::ExtensionVuoto : e.rule;
}

QString choiceWords(const char *format, const ChoiceList &choices)
{
    QString text = QString::fromUtf8(format);
    for (const Choice &c : choices)
        text = text.arg(model::Translate(c.word));
    return text;
}

bool compactPrint()
{
    return theCfgIniFile().compactPrint != 0;
}

} // namespace

CConfigView::CConfigView(QWidget *parent)
    : CSectionReportView({KindConfig, "Configurazione generale", "ConfigLog.pag", FiveReportColumns()}, parent)
{
}

void CConfigView::FillSections()
{
    FillGeneralRows();
    FillFeatureRows();
    FillClassRows();
}

int CConfigView::BuildReport()
{
    PrintGeneral();
    PrintFeatures();
    PrintClasses();
    return 1;
}

// ---------------------------------------------------------------- list

void CConfigView::FillGeneralRows()
{
    AddListRow(kBlank, model::Translate("Configurazione generale"), kBlank, kBlank, kBlank);
    AddBlankRow();
    for (const GeneralEntry &e : generalEntries()) {
        for (int n = e.first; n <= e.last; ++n) {
            const int i = n - e.first;
            AddListRow(ParamCode(n), listDescription(e, n, i), firstValues(e), ParamValue(n, e.rule),
                       GetPasswordLevelText(ParamLevel(n)));
            if (n == 23) {
                AddListRow(kBlank, LogBufferNotice(), kBlank, kBlank, kBlank);
                AddListRow(kBlank, SwitchedOffNotice(), kBlank, kBlank, kBlank);
            }
            for (const QString &more : moreValues(e))
                AddListRow(kBlank, kBlank, more, kBlank, kBlank);
            if (!e.together)
                AddBlankRow();
        }
        if (e.together)
            AddBlankRow();
    }
    AddBlankRow();
    AddBlankRow();
}

void CConfigView::FillFeatureRows()
{
    AddListRow(kBlank, model::Translate("Prestazioni"), kBlank, kBlank, kBlank);
    AddBlankRow();
    for (const FeatureRow &f : FeatureRows()) {
        const int n = f.param;
        AddListRow(ParamCode(n), ParamDescription(n), FeatureValues(f), ParamValue(n, f.list),
                   GetPasswordLevelText(ParamLevel(n)));
        if (f.choices)
            for (size_t k = 1; k < f.choices->size(); ++k)
                AddListRow(kBlank, kBlank, ChoiceText((*f.choices)[k]), kBlank, kBlank);
        // The two night-service times share the blank row after the second.
        if (n != 33)
            AddBlankRow();
    }
    AddBlankRow();
    AddBlankRow();
}

void CConfigView::FillClassRows()
{
    AddListRow(kBlank, model::Translate("Classi di abilitazione Giorno/Notte"), kBlank, kBlank, kBlank);
    AddBlankRow();
    for (const ClassLine &line : ClassLines()) {
        AddListRow(line.code, QStringLiteral("%1 %2").arg(line.description).arg(line.number), ChoiceText(kOnOff[0]),
                   line.value, GetPasswordLevelText(line.level));
        AddListRow(kBlank, kBlank, ChoiceText(kOnOff[1]), kBlank, kBlank);
        AddBlankRow();
    }
    AddBlankRow();
    AddBlankRow();
}

// ---------------------------------------------------------------- printout

void CConfigView::addDetailedTable(PrintSection &section)
{
    m_report.AddTable(section.table, PrintPlacement::NextLine);
    section.table.ClearRows();
    AddBlankLine(section);
}

void CConfigView::PrintGeneral()
{
    PrintSection section = MakePrintSection(model::Translate("Configurazione generale"));
    StartPrintSection(section);
    if (compactPrint())
        printGeneralCompact(section);
    else
        printGeneralDetailed(section);
}

void CConfigView::printGeneralCompact(PrintSection &section)
{
    SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
    for (const GeneralEntry &e : generalEntries())
        for (int n = e.first; n <= e.last; ++n)
            AddTableRow(&section.table, compactText(e, n, n - e.first), ParamValue(n, compactRule(e, n)),
                        GetPasswordLevelText(ParamLevel(n)));
    m_report.AddTable(section.table, PrintPlacement::NextLine);
}

void CConfigView::printGeneralDetailed(PrintSection &section)
{
    using CodeText = std::function<QString(int n, int i)>;
    // One table: its header, one row per parameter, then a blank line.
    const auto table = [&](const QString &title, const QString &values, std::initializer_list<int> params,
                           Rule rule, const CodeText &code = {}) {
        SetTableHeader(&section.table, title, values, model::Translate("Password"));
        int i = 0;
        for (int n : params) {
            AddTableRow(&section.table, code ? code(n, i) : ParamCode(n), ParamValue(n, rule),
                        GetPasswordLevelText(ParamLevel(n)));
            ++i;
        }
        addDetailedTable(section);
    };
    const auto each = [&](std::initializer_list<int> params, const std::function<QString(int)> &title,
                          const QString &values, Rule rule) {
        for (int n : params)
            table(title(n), values, {n}, rule);
    };
    const auto description = [](int n) { return ParamDescription(n); };
    const QString onOff = ChoiceLines(kOnOff);
    const QString extensions = QStringLiteral("41-52");
    const QString oneToFive = QStringLiteral("1 - 5");

    table(model::Translate("Intestazione documenti"), model::Translate("Max. 80 caratteri"), {118, 119, 120}, Rule::OrVuoto);
    table(description(0), choiceWords("( 0 )%1\n( 1 )%2\n( 2 )%3\n( 3 )%4\n( 4 )%5", kMusicOnHold), {0},
          Rule::AsStored);
    each({1, 2}, description, model::Translate("Max. 4 cifre"), Rule::OrVuoto);
    table(description(3), choiceWords("%1 (0)\n%2 (1)", kOnOff), {3}, Rule::AsStored);
    table(description(5), choiceWords("%1 (1)\n%2 (2)\n%3 (3)\n%4 (4)", kFlash), {5}, Rule::AsStored);
    table(description(17), model::Translate("0 o 9"), {17}, Rule::AsStored);
    table(description(18), secondsText("0 - 300"), {18}, Rule::AsStored);
    each({19, 20}, description, secondsText("0 - 99"), Rule::AsStored);
    table(description(21), QStringLiteral("41-52, 731-737"), {21}, Rule::Extension);
    table(description(22), ChoiceLines(kOperator), {22}, Rule::AsStored);
    table(QStringLiteral("%1\n%2 \n %3 \n  ").arg(description(23), LogBufferNotice(), SwitchedOffNotice()),
          extensions, {23}, Rule::Extension);
    each({24, 25}, description, extensions, Rule::Extension);
    table(description(26), extensions, {26, 27, 28}, Rule::Extension,
          [](int n, int i) { return QStringLiteral("%1 (PE%2)").arg(ParamCode(n)).arg(i + 1); });
    table(description(29), model::Translate("Stampa continua / Avviso") + u'\n' + printingCombinations().join(u'\n'), {29},
          Rule::AsStored);
    table(description(126), onOff, {126}, Rule::AsStored);
    table(description(52), ChoiceLines(kDisaMode), {52}, Rule::AsStored);
    table(description(64), onOff, {64, 65, 66}, Rule::AsStored);
    table(description(39), QStringLiteral("1 - 99"), {39}, Rule::AsStored);
    table(description(53), onOff, {53}, Rule::AsStored);
    table(description(54), DestinationValuesText(), {54, 55, 56, 57, 58, 59, 60, 61, 62, 63}, Rule::Destination);
    each({36, 37}, description, DestinationValuesText(), Rule::Destination);
    each({40, 41, 42, 43},
         [](int n) { return QStringLiteral("%1: %2").arg(model::Translate("Messaggio"), ParamDescription(n)); }, oneToFive,
         Rule::AsStored);
    table(description(44), oneToFive, {44}, Rule::AsStored);
    each({45, 46, 47, 48, 49, 50, 51}, [](int n) { return WeekdayLabel(n - 45) + ParamDescription(n); },
         QStringLiteral("hhmmhhmm"), Rule::AsStored);
    table(description(67), onOff, {67, 68, 69}, Rule::AsStored);
    table(description(38), ChoiceLines(kPaging), {38}, Rule::AsStored);
    each({204, 205, 206}, description, onOff, Rule::AsStored);
    table(description(115), QStringLiteral("xx.yy"), {115}, Rule::AsStored);
    table(description(117), QStringLiteral("GGMMAAoommss"), {117}, Rule::AsStored);
    // The hardware text letter by letter: line boards, extension boards, intercom and answering machine.
    table(description(125),
          QStringLiteral("ABCDEFGHILMNOPQRSTU\nABC = %1\nD = %2\nEFGHILMNOPQR = %3\nS = %4\nT = %5\nU = %6")
              .arg(model::Translate("Scheda linea"), model::Translate("Riservato"), model::Translate("Scheda interno"), model::Translate("Riservato"),
                   model::Translate("Scheda Citofonica"), model::Translate("Scheda Risponditore")),
          {125}, Rule::AsStored);
    table(model::Translate("Nome gruppo"), model::Translate("Max. 20 caratteri"), {167, 168, 169, 170, 171, 172, 173}, Rule::OrVuoto,
          [](int n, int i) { return QStringLiteral("%1 (%2 %3)").arg(ParamCode(n), model::Translate("Gruppo")).arg(i); });
}

void CConfigView::PrintFeatures()
{
    PrintSection section = MakePrintSection(model::Translate("Prestazioni"));
    StartPrintSection(section);
    if (compactPrint()) {
        SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
        for (const FeatureRow &f : FeatureRows())
            AddTableRow(&section.table, QStringLiteral("[ %1 ] %2").arg(ParamCode(f.param), ParamDescription(f.param)),
                        ParamValue(f.param, f.compact), GetPasswordLevelText(ParamLevel(f.param)));
        m_report.AddTable(section.table, PrintPlacement::NextLine);
        return;
    }
    for (const FeatureRow &f : FeatureRows()) {
        QString values;
        if (f.param == 30)
            values = choiceWords("( 0 ) %1\n( 1 ) %2\n( 2 ) %3", kNightMode);
        else if (f.param == 31)
            values = choiceWords("( 0 )%1\n( 1 )%2", kNightActive);
        else if (f.choices)
            values = ChoiceLines(*f.choices);
        else if (f.param == 7)
            values = QStringLiteral("%1: %2").arg(model::Translate("Valore"), QStringLiteral("0 - 9"));
        else
            values = FeatureValues(f);
        SetTableHeader(&section.table, ParamDescription(f.param), values, model::Translate("Password"));
        AddTableRow(&section.table, ParamCode(f.param), ParamValue(f.param, f.detailed),
                    GetPasswordLevelText(ParamLevel(f.param)));
        addDetailedTable(section);
    }
}

void CConfigView::PrintClasses()
{
    PrintSection section = MakePrintSection(model::Translate("Classi di abilitazione Giorno/Notte"));
    StartPrintSection(section);
    const bool compact = compactPrint();
    const QList<ClassLine> lines = ClassLines();
    if (compact)
        SetTableHeader(&section.table, model::Translate("Codice"), model::Translate("Valore"), model::Translate("Password"));
    for (bool telephone : {true, false}) {
        if (!compact)
            SetTableHeader(&section.table, telephone ? lines.first().description : lines.last().description,
                           choiceWords("%1 ( 0 )\n%2 ( 1 )", kOnOff), model::Translate("Password"));
        for (const ClassLine &line : lines) {
            if (line.telephone != telephone)
                continue;
            const QString code =
                compact ? QStringLiteral("[ %1 ] %2 %3").arg(line.code, line.description).arg(line.number)
                        : QStringLiteral("%1 [ %2 %3 ]").arg(line.code, model::Translate("Classe")).arg(line.number);
            AddTableRow(&section.table, code, line.value, GetPasswordLevelText(line.level));
        }
        if (!compact)
            addDetailedTable(section);
    }
    if (compact)
        m_report.AddTable(section.table, PrintPlacement::NextLine);
}

} // namespace net
