#include "platform/widgets/CommandText.h"

#include "platform/core/Codec.h"

#include <QLineEdit>
#include <QValidator>

namespace controls {
namespace {
class CommandTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override { return IsCommandText(input) ? Acceptable : Invalid; }
};
} // namespace

bool IsCommandText(const QString &text)
{
    for (QChar c : text)
        if (c == u'*' || c == u'#' || !platform::isCp1252Printable(c))
            return false;
    return true;
}

void KeepCommandText(QLineEdit *edit)
{
    edit->setValidator(new CommandTextValidator(edit));
}

} // namespace controls
