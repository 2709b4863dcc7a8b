#pragma once
// How the general configuration report turns a stored value into the text it
// shows, and the fixed texts its sections share. Used by the list, the printout
// and the text report, which each pick their own rule per parameter.
#include <QString>
#include <QStringList>
#include <vector>

namespace net {

namespace configreport {

enum class Rule {
    AsStored,       // the text unchanged, also when empty
    OrVuoto,        // "Vuoto" when empty
    OrNessunaLinea, // "Nessuna Linea" when empty
    LineEntry,      // "Nessuna Linea" when empty; a plan-entry reference its number
    Extension,      // "Nessuno" when empty; a plan-entry reference its number
    ExtensionVuoto, // as Extension, but "Vuoto" when empty
    Destination,    // the model's display text of a destination
    Firmware,       // "Non disponibile" for "xxxx" or empty
};

QString ValueText(const QString &value, Rule rule);
// Value of general parameter n by the rule.
QString ParamValue(int n, Rule rule);
QString ParamCode(int n);
QString ParamDescription(int n);
int ParamLevel(int n);

struct Choice {
    int number;
    const char *word;
};
using ChoiceList = std::vector<Choice>;
extern const ChoiceList kOnOff;
extern const ChoiceList kMusicOnHold;
extern const ChoiceList kFlash;
extern const ChoiceList kOperator;
extern const ChoiceList kDisaMode;
extern const ChoiceList kPaging;
extern const ChoiceList kNightMode;   // 0 Interruttore, 1 Manuale, 2 Automatico
extern const ChoiceList kNightActive; // 0 Disattiva, 1 Attiva

// "%s ( n )" with the translated word: one choice as the list shows it.
QString ChoiceText(const Choice &choice);
// Every choice as the list shows it, one per line: "%s ( 0 )\n%s ( 1 )".
QString ChoiceLines(const ChoiceList &choices);

// The number of the general call (numbering-plan entry 23), as the plan holds it.
QString GeneralCallNumber();
// Possible values of a destination: "Tutti(40), Termina conversazione(99), 41-52, 731-737".
QString DestinationValuesText();
// "Lunedì (1):" to "Domenica (7):", translated; day 0 is Monday.
QString WeekdayLabel(int day);
// The two notices of parameter 23, translated.
QString LogBufferNotice();
QString SwitchedOffNotice();

} // namespace configreport

namespace configreport {

// One feature of the "Prestazioni" section, in the order of the list and the printouts.
struct FeatureRow {
    int param;
    const char *values;         // possible values: a text to translate, or null for the choices
    const char *valuesLabel;    // "%s: 1 - 3" with this translated label, when set
    const ChoiceList *choices;  // the choice parameters
    Rule list, text, compact, detailed;
};
const std::vector<FeatureRow> &FeatureRows();
// Parameters of the features in the order of the text report.
const std::vector<int> &FeatureTextOrder();
// The possible-values text of a feature as the list shows it (the first choice for a choice parameter).
QString FeatureValues(const FeatureRow &row);

} // namespace configreport

namespace configreport {

// One day/night class as the report shows it.
struct ClassLine {
    bool telephone;      // a telephone class, else an intercom-link class
    int number;          // 0 to 8
    QString code;
    QString description; // the translated kind, without the number
    QString value;
    int level;
};
// The nine telephone classes, then the nine intercom-link classes, from the model now.
QList<ClassLine> ClassLines();

} // namespace configreport

} // namespace net
