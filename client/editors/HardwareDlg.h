#pragma once
// "Configurazione Hardware": which boards the exchange carries (twelve extension
// boards, three line boards, the intercom interface and its kind, the answering
// machine), as general parameter 125. Only offline work with the main password may
// choose them; everywhere else the list only shows them, in green and red.
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <array>
#include <memory>

namespace Ui {
class CHardwareDlg;
}
class CXListCtrl;

namespace net {

class CHardwareDlg : public platform::Dialog
{
public:
    enum : int { IDC_BOARDS = 1796, IDC_HELP = 3 };
    enum : int { kRowIntercom = 15, kRowAnsweringMachine = 16, kRows = 17 };

    explicit CHardwareDlg(QWidget *parent = nullptr);
    ~CHardwareDlg() override;

    // The hardware string; a text of fewer than 16 characters is ignored (no board). A
    // value the session does not hold comes masked (NotKnown.h): every row shows "non
    // noto", and boards chosen only in part are refused on "Conferma".
    void SetHardware(const QString &value);
    QString GetHardware() const;

    // Whether the session may choose the boards: offline with the main password only.
    static bool MayChoose();
    bool IsReadOnly() const { return m_readOnly; }
    CXListCtrl *List() const { return m_list; }
    // The choices of a row as shown (translated).
    const QStringList &Choices(int row) const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    void OnOK() override;
    bool OnCommand(int id) override;
    // The boards chosen in the list since it was filled.
    bool HoldsTypedWork() const override;

private:
    void fillRows();
    // What each row's choice shows now.
    QStringList rowChoices() const;

    std::unique_ptr<Ui::CHardwareDlg> m_ui;
    CXListCtrl *m_list = nullptr;
    QStringList m_extensionChoices;
    QStringList m_lineChoices;
    QStringList m_intercomChoices;
    QStringList m_answeringChoices;
    std::array<int, 12> m_extensions{};
    std::array<int, 3> m_lines{};
    quint8 m_hidden = 0;    // character 16, given back unchanged
    quint8 m_intercom = 0;  // character 17
    quint8 m_answering = 0; // character 18
    bool m_readOnly = true;
    bool m_notKnown = false;
    QStringList m_filledChoices;
};

} // namespace net
