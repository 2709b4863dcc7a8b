// The general configuration report's text: what the document writes when saved.
#include "client/views/ConfigReportRules.h"
#include "client/views/ConfigView.h"
#include "model/ConfigModel.h"

namespace net {

using namespace configreport;

namespace {

struct TextLine {
    int param;
    Rule rule;
};

// The general parameters of the text report, in its own order.
const std::vector<TextLine> &generalTextLines()
{
    static const std::vector<TextLine> lines = [] {
        std::vector<TextLine> out;
        const auto add = [&out](int from, int to, Rule rule) {
            for (int n = from; n <= to; ++n)
                out.push_back({n, rule});
        };
        add(118, 120, Rule::OrVuoto);
        add(0, 0, Rule::OrVuoto);
        add(1, 3, Rule::OrVuoto);
        add(5, 5, Rule::OrVuoto);
        add(17, 20, Rule::OrVuoto);
        add(21, 21, Rule::Extension);
        add(22, 22, Rule::OrVuoto);
        add(23, 25, Rule::Extension);
        add(26, 28, Rule::OrVuoto); // a stored plan reference is written as it is
        add(29, 29, Rule::OrVuoto);
        add(126, 126, Rule::OrVuoto);
        add(52, 52, Rule::OrVuoto);
        add(64, 66, Rule::OrVuoto);
        add(39, 39, Rule::OrVuoto);
        add(53, 53, Rule::OrVuoto);
        add(54, 63, Rule::Destination);
        add(40, 51, Rule::OrVuoto);
        add(67, 69, Rule::OrVuoto);
        add(38, 38, Rule::OrVuoto);
        add(36, 37, Rule::Destination);
        add(204, 206, Rule::OrVuoto);
        add(167, 173, Rule::OrVuoto);
        return out;
    }();
    return lines;
}

QString noticeLine(const QString &notice)
{
    return u'\n' + QString(10, u' ') + QStringLiteral(" - ") + notice.leftJustified(48, u' ') + u' ' +
           QString(30, u' ') + u' ' + QString(10, u' ');
}

} // namespace

void CConfigDoc::WriteSections(platform::Archive &archive)
{
    WriteGeneral(archive);
    WriteFeatures(archive);
    WriteClasses(archive);
}

void CConfigDoc::WriteGeneral(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(SectionStart(model::Translate("Configurazione generale"), true));
    archive.WriteString(ColumnHeader());
    for (const TextLine &line : generalTextLines()) {
        const int n = line.param;
        QString description = ParamDescription(n);
        if (n >= 26 && n <= 28)
            description = QStringLiteral("%1 PE %2").arg(description).arg(n - 25);
        archive.WriteString(
            Row(ParamCode(n), description, ParamValue(n, line.rule), GetPasswordLevelText(ParamLevel(n))));
        if (n == 23) {
            archive.WriteString(noticeLine(LogBufferNotice()));
            archive.WriteString(noticeLine(SwitchedOffNotice()));
        }
    }
}

void CConfigDoc::WriteFeatures(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(SectionStart(model::Translate("Prestazioni"), false));
    archive.WriteString(ColumnHeader());
    for (int n : FeatureTextOrder()) {
        Rule rule = Rule::OrVuoto;
        for (const FeatureRow &f : FeatureRows())
            if (f.param == n)
                rule = f.text;
        archive.WriteString(Row(ParamCode(n), ParamDescription(n), ParamValue(n, rule),
                                GetPasswordLevelText(ParamLevel(n))));
    }
}

void CConfigDoc::WriteClasses(platform::Archive &archive)
{
    if (!archive.IsStoring())
        return;
    archive.WriteString(SectionStart(model::Translate("Classi di abilitazione Giorno/Notte"), false));
    archive.WriteString(ColumnHeader());
    for (const ClassLine &line : ClassLines())
        archive.WriteString(Row(line.code, line.description, line.value, GetPasswordLevelText(line.level)));
}

} // namespace net
