#pragma once
// One tab of "Gestori e prefissi": a provider's access code and the ten dialled
// prefixes for which the exchange uses it. Values come in PABX form and are shown
// and edited in display form. A code of one to three digits is refused when the
// page is left.
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"

#include <QLineEdit>
#include <QString>
#include <memory>

namespace Ui {
class CPageGestori;
}

namespace net {

class CPageGestori : public CEditorPage
{
public:
    enum : int { IDC_CODE = 1224, IDC_PREFIX0 = 1229, IDC_NOTE = 1516, kPrefixes = 10 };

    explicit CPageGestori(QWidget *parent = nullptr);
    ~CPageGestori() override;

    // Values the session does not hold come masked (NotKnown.h) and show as not known.
    void SetProvider(const QString &value) { m_provider.Set(0, value, Item<QLineEdit>(IDC_CODE)); }
    QString GetProvider() const { return m_provider.Get(0); }
    // Position 0-9; a higher one is refused (false) or reads empty.
    bool SetPrefix(int position, const QString &value)
    {
        return m_prefixes.Set(position, value, Item<QLineEdit>(IDC_PREFIX0 + position));
    }
    QString GetPrefix(int position) const { return m_prefixes.Get(position); }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;

private:
    std::unique_ptr<Ui::CPageGestori> m_ui;
    DialogSupport::DialSlots<1> m_provider;
    DialogSupport::DialSlots<kPrefixes> m_prefixes;
};

} // namespace net
