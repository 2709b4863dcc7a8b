/*
 * Relabels the standard buttons of the property sheet in the user's language and claims the Enter
 * keys.
 */
#include "client/editors/CustomPropertysheet.h"

#include "platform/core/Locale.h"

#include <QKeyEvent>

namespace net {

CCustomPropertysheet::CCustomPropertysheet(const QString &caption, QWidget *parent, int firstPage)
    : PropertySheet(caption, parent, firstPage)
{
}

bool CCustomPropertysheet::OnInitDialog()
{
    const bool result = PropertySheet::OnInitDialog();
    SetDlgItemText(platform::IDOK, CLocale::Tr(QStringLiteral("Conferma")));
    SetDlgItemText(platform::IDCANCEL, CLocale::Tr(QStringLiteral("Annulla")));
    return result;
}

// True for both the main and the keypad Enter; other keys give false and take their normal course.
bool CCustomPropertysheet::PreTranslateMessage(QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace net
