#pragma once
// "Selezione dall'esterno": where the answering machine sends a caller who dials a
// digit (0-9), who dials nothing or '#' by day, and every caller by night: all
// telephones ("Tutti"), the end of the call, or one extension or call group.
#include "client/editors/RispDlg.h"

#include <memory>

namespace Ui {
class CRispSelezioneDlg;
}
class QComboBox;

namespace net {

class CRispSelezioneDlg : public CRispDlg
{
public:
    enum : int { IDC_WARNING = 1946, IDC_DIGIT0 = 1930, IDC_NO_SELECTION = 1945, IDC_NIGHT = 1948 };

    explicit CRispSelezioneDlg(QWidget *parent = nullptr);
    ~CRispSelezioneDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void bindList(int id, int n, bool emptyIsEntryZero);

    std::unique_ptr<Ui::CRispSelezioneDlg> m_ui;
};

} // namespace net
