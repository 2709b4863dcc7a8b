#pragma once
// "Abilitazioni" of the answering machine: how often the waiting messages repeat,
// DTMF recognition, and per external line whether the answering machine answers it
// and recognises fax calls.
#include "client/editors/RispDlg.h"

#include <QList>
#include <memory>

namespace Ui {
class CRispAbilitazioniDlg;
}

namespace net {

class CRispAbilitazioniDlg : public CRispDlg
{
public:
    enum : int {
        IDC_WARNING = 1943, IDC_REPEATS = 1961, IDC_DTMF = 1560, IDC_TABS = 1841, IDC_ANSWER = 1561, IDC_FAX = 1562,
    };

    explicit CRispAbilitazioniDlg(QWidget *parent = nullptr);
    ~CRispAbilitazioniDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;
    // What the user set for any line since the dialog was filled (the switches show
    // the line of the tab chosen: a line shown is no work).
    bool HoldsTypedWork() const override;

    // The line (0-2) each tab stands for; empty when the exchange has no line board.
    const QList<int> &TabLines() const { return m_tabLines; }
    void SelectTab(int tab);

private:
    void showLine();
    int currentLine() const;
    // Each line's answer and fax switches, as one value.
    QList<int> lineSwitches() const;

    std::unique_ptr<Ui::CRispAbilitazioniDlg> m_ui;
    int m_repeats = 0;
    int m_dtmf = 0;
    int m_answer[3] = {};
    int m_fax[3] = {};
    QList<int> m_tabLines;
    QList<int> m_filledLines;
};

} // namespace net
