#include "platform/widgets/CommandText.h"

#include "platform/core/Codec.h"

#include <QLineEdit>
#include <QValidator>

namespace controls {
namespace {
class TextRuleValidator : public QValidator
{
public:
    TextRuleValidator(bool (*rule)(const QString &), QObject *parent) : QValidator(parent), m_rule(rule) {}
    State validate(QString &input, int &) const override { return m_rule(input) ? Acceptable : Invalid; }

private:
    bool (*m_rule)(const QString &);
};
} // namespace

bool IsCp1252Text(const QString &text)
{
    return platform::isCp1252Text(text);
}

void KeepCp1252Text(QLineEdit *edit)
{
    edit->setValidator(new TextRuleValidator(IsCp1252Text, edit));
}

bool IsCommandText(const QString &text)
{
    return !text.contains(u'*') && !text.contains(u'#') && IsCp1252Text(text);
}

void KeepCommandText(QLineEdit *edit)
{
    edit->setValidator(new TextRuleValidator(IsCommandText, edit));
}

} // namespace controls
