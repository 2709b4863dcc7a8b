#pragma once
// One tab of "Prefissi abilitati": ten local, national or international dialling
// prefixes the exchange enables. Values come in PABX form and are shown and
// edited in display form ('*', 'P', '#').
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"

#include <QLineEdit>
#include <QString>
#include <memory>

namespace Ui {
class CPagePrefissiAbilitati;
}

namespace net {

class CPagePrefissiAbilitati : public CEditorPage
{
public:
    enum Kind : quint8 { Local = 0, National = 1, International = 2 };
    enum : int { IDC_ICON = 1464, IDC_SLOT0 = 1221, kSlots = 10 };

    explicit CPagePrefissiAbilitati(QWidget *parent = nullptr);
    ~CPagePrefissiAbilitati() override;

    void SetKind(quint8 kind) { m_kind = kind; }
    quint8 Kind() const { return m_kind; }
    // Slot 0-9, in PABX form; a higher slot is refused (false) or reads empty.
    // A value the session does not hold comes masked (NotKnown.h) and shows as not known.
    bool SetSlot(int slot, const QString &value) { return m_slots.Set(slot, value, Item<QLineEdit>(IDC_SLOT0 + slot)); }
    QString GetSlot(int slot) const { return m_slots.Get(slot); }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPagePrefissiAbilitati> m_ui;
    quint8 m_kind = Local;
    DialogSupport::DialSlots<kSlots> m_slots;
};

} // namespace net
