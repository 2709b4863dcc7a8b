#pragma once
// "Abilitazioni" of the line sheet: how the line answers (DISA or fax by day, by
// night, at the weekend), whether it is enabled, its kind, least-cost routing, the
// fax message and relay activation on the caller's number: one digit each of the
// line's parameters ("Parametri linea urbana").
#include "client/editors/EditorPage.h"

#include <memory>

namespace Ui {
class CPageAccessoLinea;
}

namespace net {

class CPageAccessoLinea : public CEditorPage
{
public:
    enum : int {
        IDC_LINE_CODE = 1265, IDC_DISA_DAY = 1407, IDC_DISA_NIGHT = 1409, IDC_DISA_WEEKEND = 1415,
        IDC_ENABLED = 1267, IDC_KIND = 1411, IDC_LCR = 1190, IDC_FAX_MESSAGE = 1412, IDC_FAX_MESSAGE_LABEL = 1413,
        IDC_CLI = 1192,
    };

    explicit CPageAccessoLinea(QWidget *parent = nullptr);
    ~CPageAccessoLinea() override;

    // Six to eight digits; a shorter value is refused and the page keeps its state.
    void SetLineParams(const QString &value);
    QString GetLineParams() const;
    // The number that seizes the line, in PABX form; shown only.
    void SetLineCode(const QString &value);

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageAccessoLinea> m_ui;
    QString m_lineCode;
    quint8 m_disa[3] = {0, 0, 0};
    int m_enabled = 0;
    quint8 m_kind = 0;
    int m_lcr = 0;
    bool m_hasFax = false;
    quint8 m_fax = 0;
    bool m_hasCli = false;
    int m_cli = 0;
    bool m_lcrLocked = false;
};

} // namespace net
