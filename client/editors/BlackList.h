#pragma once
// "Black list": the ten numbers of the exchange's general black list and, for
// each, which extensions may not call it. A click in a number's edit shows that
// number's extensions in two lists; ">>" bars the selected extension, "<<" lets it
// call again. Numbers come in PABX form and are shown in display form; a mask is
// twelve "0"/"1", one per extension ("1" barred).
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class CBlackList;
}

namespace net {

class CBlackList : public CEditorPage
{
public:
    enum : int {
        IDC_SLOT0 = 1085, IDC_SLOT1 = 1093, IDC_ALLOWED = 1778, IDC_BARRED = 1779, IDC_BAR = 1780, IDC_UNBAR = 1781,
        IDC_ACTIVE = 1560,
    };
    static constexpr int kSlots = 10;
    static int SlotId(int slot) { return slot == 0 ? IDC_SLOT0 : IDC_SLOT1 + slot - 1; }

    explicit CBlackList(QWidget *parent = nullptr);
    ~CBlackList() override;

    // Slot 0-9; a higher slot is refused (false) or reads empty.
    // Values the session does not hold come masked (NotKnown.h) and show as not known; a
    // mask not known lists its extensions as such among the allowed ones.
    bool SetNumber(int slot, const QString &value) { return m_numbers.Set(slot, value, Item<QLineEdit>(SlotId(slot))); }
    QString GetNumber(int slot) const { return m_numbers.Get(slot); }
    bool SetMask(int slot, const QString &mask);
    QString GetMask(int slot) const;
    // The "Attiva" switch, 0 or 1.
    int m_active = 0;

    // The slot whose extensions the lists show.
    int ShownSlot() const { return m_shown; }
    // A number's edit got the focus: its extensions are shown.
    void OnNumberFocus(int slot);

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;
    void OnOK() override;
    // The numbers and switch typed, and the extensions moved between the lists.
    bool HoldsTypedWork() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSlot(int slot);
    // The shown slot's mask from the lists, once the user moved an extension.
    void takeMask();
    void move(int from, int to);

    std::unique_ptr<Ui::CBlackList> m_ui;
    QString m_masks[kSlots];
    QStringList m_filledMasks;
    DialogSupport::DialSlots<kSlots> m_numbers;
    int m_shown = 0;
    bool m_moved = false;
};

} // namespace net
