/*
 * Fills five lists with the same five messages, selects in each the one its general parameter
 * names, and binds a getter that turns the selection back into a number. OnInitDialog sets up
 * lists and bindings; OnOK stores through them and closes the dialog only when storing succeeds.
 */
#include "client/editors/RispMessaggiDlg.h"

#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CRispMessaggiDlg.h"

#include <QComboBox>

namespace net {

CRispMessaggiDlg::CRispMessaggiDlg(QWidget *parent)
    : CRispDlg(IDC_WARNING, QStringLiteral("MessaggiRisponditore.html"), parent),
      m_ui(std::make_unique<Ui::CRispMessaggiDlg>())
{
    m_ui->setupUi(this);
}

CRispMessaggiDlg::~CRispMessaggiDlg() = default;

bool CRispMessaggiDlg::OnInitDialog()
{
    CRispDlg::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    const QString message = CLocale::Tr(QStringLiteral("Messaggio"));
    QList<int> inputs;
    for (int i = 0; i < 5; ++i) {
        auto *list = Item<QComboBox>(kListIds[i]);
        list->clear();
        for (int m = 1; m <= 5; ++m)
            list->addItem(QStringLiteral("%1 %2").arg(message).arg(m));
        // Message n is item n - 1; an empty value shows the first, one not known none.
        const QString value = Shown(40 + i);
        // A value "3" gives index 2; "7" gives 6, outside the list, so nothing is selected and the
        // getter returns an empty text.
        const int index = value.isEmpty() ? 0 : CProgParam::LeadingInt(value) - 1;
        list->setCurrentIndex(index >= 0 && index < 5 ? index : -1);
        inputs << kListIds[i];
        BindParam(40 + i, [list] {
            return list->currentIndex() < 0 ? QString() : QString::number(list->currentIndex() + 1);
        });
    }
    ApplyEditRight(inputs);
    return true;
}

void CRispMessaggiDlg::OnOK()
{
    if (!IsEditable() || !StoreChanged())
        return;
    EndDialog(platform::IDOK);
}

} // namespace net
