#pragma once
// "Codici citofonici": the five codes the exchange sends on the intercom line
// (for 34, 35, 36, 37 and #34), general parameters 8 to 12. Codes come in PABX
// form and are shown and edited in display form.
#include "client/editors/EditorPage.h"

#include <QString>
#include <memory>

namespace Ui {
class CPageCodiciCitofonici;
}

namespace net {

class CPageCodiciCitofonici : public CEditorPage
{
public:
    enum : int { IDC_34 = 1955, IDC_35 = 1956, IDC_36 = 1957, IDC_37 = 1958, IDC_HASH34 = 1959, IDC_NOTE = 1960 };

    explicit CPageCodiciCitofonici(QWidget *parent = nullptr);
    ~CPageCodiciCitofonici() override;

    // By general parameter 8-12; another number is refused (false) or reads empty.
    bool SetCode(int param, const QString &value);
    // Blanks around the code are dropped.
    QString GetCode(int param) const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageCodiciCitofonici> m_ui;
    QString m_codes[5]; // parameters 8 to 12
};

} // namespace net
