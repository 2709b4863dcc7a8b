#include "client/views/ReportValues.h"

#include "client/views/SectionReport.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"

namespace net {

namespace reportvalues {

QString Display(const QString &pabxForm)
{
    return CConfigModel::DecodeDialString(pabxForm);
}

QString DisplayOrVuoto(const QString &pabxForm)
{
    return OrVuoto(Display(pabxForm));
}

QString OrVuoto(const QString &text)
{
    return text.isEmpty() ? model::Translate("Vuoto") : text;
}

bool NotHeld(const CProgParam &item)
{
    return theConfigModel().IsValueUnknown(item.Code(), item.Index());
}

QString NotKnownText()
{
    return model::Translate("non noto");
}

QString OrNotKnown(const CProgParam &item, const QString &text)
{
    return NotHeld(item) ? NotKnownText() : text;
}

bool MayShowPassword(int passwordLevel)
{
    switch (theConfigModel().GetAccessLevel()) {
    case 2: // main password
    case 4: // offline: the user's own file
        return true;
    case 3: // extension password: what that login may set
        return passwordLevel <= 1;
    default: // refused, or no password
        return false;
    }
}

QString PasswordValue(const QString &value, int passwordLevel, bool vuotoWhenEmpty, bool notHeld)
{
    if (!MayShowPassword(passwordLevel))
        return kHiddenPassword;
    if (notHeld)
        return NotKnownText();
    return vuotoWhenEmpty ? OrVuoto(value) : value;
}

QString Words(const char *format, std::initializer_list<const char *> words)
{
    QString text = QString::fromUtf8(format);
    for (const char *w : words)
        text = text.arg(model::Translate(w));
    return text;
}

QString HeaderLinesText()
{
    QString text;
    for (int n = 118; n <= 120; ++n)
        if (const QString line = theConfigModel().GetParam(n).GetValue(); !line.isEmpty())
            text += line + u'\n';
    return text;
}

void SetHeaderCell(CPrintTable &table, int column, const QString &text, int width, int format)
{
    PrintTableCell cell = table.GetColumn(column);
    cell.text = text;
    cell.right = width;
    if (format >= 0)
        cell.format = format;
    table.SetColumn(cell, column);
}

CPrintText NoticeText(const QString &text, int points, int pageRight)
{
    CPrintText notice;
    notice.SetFontName(QStringLiteral("Arial"));
    notice.SetFontSize(points);
    notice.SetFormat(PrintFormat::Bold | PrintFormat::Center);
    notice.SetRect(0, 0, pageRight, 0);
    notice.SetText(text);
    return notice;
}

} // namespace reportvalues

} // namespace net
