#pragma once
// A tab of "Numeri telefonici": ten telephone numbers of one kind (remote
// management, emergency, remote relays and room monitor, fax recognition, barred
// numbers, relay activation by caller identification), each kind with its own
// instruction and picture; kinds 2 and 3 have an "Attiva" switch. Numbers come in
// PABX form and are shown and edited in display form.
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"

#include <QLineEdit>
#include <QString>
#include <memory>

namespace Ui {
class CPageNumTelegestione;
}

namespace net {

class CPageNumTelegestione : public CEditorPage
{
public:
    enum Kind : quint8 {
        Emergency = 0, Telemanagement = 1, RelayRemote = 2, Fax = 3, LineBarred = 4, PabxBarred = 5,
        RelayActivation = 6, kKinds = 7,
    };
    enum : int { IDC_SLOT0 = 1085, IDC_SLOT1 = 1093, IDC_ACTIVE = 1560, IDC_INSTRUCTION = 1426, IDC_ICON = 1465 };
    static constexpr int kSlots = 10;
    // The edit of slot 0-9.
    static int SlotId(int slot) { return slot == 0 ? IDC_SLOT0 : IDC_SLOT1 + slot - 1; }

    explicit CPageNumTelegestione(QWidget *parent = nullptr);
    ~CPageNumTelegestione() override;

    void SetKind(quint8 kind) { m_kind = kind; }
    quint8 Kind() const { return m_kind; }
    // Slot 0-9 in PABX form; a higher slot is refused (false) or reads empty.
    // A value the session does not hold comes masked (NotKnown.h) and shows as not known.
    bool SetNumber(int slot, const QString &value) { return m_numbers.Set(slot, value, Item<QLineEdit>(SlotId(slot))); }
    QString GetNumber(int slot) const { return m_numbers.Get(slot); }
    // The "Attiva" switch, 0 or 1.
    int m_active = 0;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageNumTelegestione> m_ui;
    DialogSupport::DialSlots<kSlots> m_numbers;
    quint8 m_kind = Emergency;
};

} // namespace net
