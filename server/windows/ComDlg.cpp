#include "server/windows/ComDlg.h"

#include "platform/core/ProcessWide.h"
#include "platform/ui/LocaleUi.h"
#include "server/windows/ComPorts.h"
#include "ui_CComDlg.h"

#include <QComboBox>

namespace server {

namespace {
platform::Hook<CComDlg::PortProbe> &portProbe()
{
    static platform::Hook<CComDlg::PortProbe> hook("CComDlg::SetPortProbeForTests");
    return hook;
}
} // namespace

CComDlg::CComDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CComDlg>())
{
    m_ui->setupUi(this);
}

CComDlg::~CComDlg() = default;

CComDlg::PortProbe CComDlg::SetPortProbeForTests(PortProbe probe)
{
    return portProbe().Set(std::move(probe));
}

bool CComDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    QList<int> ports;
    if (portProbe().Get())
        ports = portProbe().Get()();
    else
        CServerUtility::EnumerateComPorts(ports);
    QComboBox *combo = Item<QComboBox>(IDC_PORTS);
    combo->clear();
    for (int n : ports)
        combo->addItem(QStringLiteral("COM%1").arg(n));
    // The port in use, or the first one when it is gone.
    const int at = combo->findText(QStringLiteral("COM%1").arg(m_port), Qt::MatchExactly);
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
    return true;
}

void CComDlg::OnOK()
{
    const QString text = Item<QComboBox>(IDC_PORTS)->currentText();
    if (text.size() > 3) {
        bool ok = false;
        const int n = text.mid(3).toInt(&ok);
        if (ok && n >= 1 && n <= 255)
            m_port = n;
    }
    Dialog::OnOK();
}

} // namespace server
