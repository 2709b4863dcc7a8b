#pragma once
// "Messaggi risponditore": which of the five recorded messages the answering
// machine plays to greet and to hold callers by day and by night, and on hang-up.
#include "client/editors/RispDlg.h"

#include <memory>

namespace Ui {
class CRispMessaggiDlg;
}

namespace net {

class CRispMessaggiDlg : public CRispDlg
{
public:
    enum : int { IDC_WARNING = 1945 };
    // The lists, in the order of general parameters 40 to 44.
    static constexpr int kListIds[5] = {1916, 1917, 1918, 1920, 1922};

    explicit CRispMessaggiDlg(QWidget *parent = nullptr);
    ~CRispMessaggiDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CRispMessaggiDlg> m_ui;
};

} // namespace net
