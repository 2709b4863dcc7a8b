#include "platform/ui/AboutDialog.h"

#include "platform/core/Locale.h"
#include "platform/core/System.h"
#include "platform/ui/LocaleUi.h"
#include "ui_AboutDialog.h"

#include <QApplication>
#include <QStyle>

namespace platform {

AboutDialog::AboutDialog(const QString &caption, QWidget *parent)
    : Dialog(parent), m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(caption);
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::VersionText()
{
    return QStringLiteral("%1 %2 %3")
        .arg(versionValue(QStringLiteral("ProductName")), CLocale::Tr(QStringLiteral("Versione")),
             versionValue(QStringLiteral("FileVersion")));
}

bool AboutDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    LocaleUi::TranslateWindow(this);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    m_ui->icon->setPixmap(icon.pixmap(32, 32));
    m_ui->version->setText(m_staticText.isEmpty() ? VersionText() : CLocale::Tr(m_staticText));
    return true;
}

} // namespace platform
