#pragma once
// "Configurazione seriale": the COM port the server connects through.
#include "platform/ui/Dialog.h"

#include <QList>
#include <memory>

namespace Ui {
class CComDlg;
}
class QComboBox;

namespace server {

class CComDlg : public platform::Dialog
{
public:
    enum : int { IDC_PORTS = 1009 };

    explicit CComDlg(QWidget *parent = nullptr);
    ~CComDlg() override;

    // The COM number: set before opening, read after IDOK.
    int m_port = 1;

    bool OnInitDialog() override;
    void OnOK() override;

    // The probe the list is filled from (the real one by default).
    using PortProbe = std::function<QList<int>()>;
    static PortProbe SetPortProbeForTests(PortProbe probe);

private:
    std::unique_ptr<Ui::CComDlg> m_ui;
};

} // namespace server
