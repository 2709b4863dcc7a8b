#pragma once
// The sheet every configuration editor runs in: the pages of one group of settings,
// "Conferma" and "Annulla" (translated), help for the page shown, no Apply. Enter
// never confirms or closes it: a value typed into an edit is not a decision.
// CCustomPropertysheet (lower-case s) is the sheet's established name: keep it.
#include "platform/ui/PropertySheet.h"

#include <functional>

namespace net {

class CCustomPropertysheet : public platform::PropertySheet
{
public:
    // caption: already translated; the first page shown is page firstPage.
    explicit CCustomPropertysheet(const QString &caption, QWidget *parent = nullptr, int firstPage = 0);

    bool OnInitDialog() override;
    bool PreTranslateMessage(QKeyEvent *event) override;
    // Asked on "Conferma" once the page shown was left: false keeps the sheet open
    // (the check says why).
    void SetConfirmCheck(std::function<bool()> check) { m_confirmCheck = std::move(check); }

protected:
    bool OnConfirm() override { return !m_confirmCheck || m_confirmCheck(); }

private:
    std::function<bool()> m_confirmCheck;
};

} // namespace net
