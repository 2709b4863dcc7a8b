#pragma once
// The sheet every configuration editor runs in: the pages of one group of settings,
// "Conferma" and "Annulla" (translated), help for the page shown, no Apply. Enter
// never confirms or closes it: a value typed into an edit is not a decision.
// CCustomPropertysheet (lower-case s) is the sheet's established name: keep it.
#include "platform/ui/PropertySheet.h"

namespace net {

class CCustomPropertysheet : public platform::PropertySheet
{
public:
    // caption: already translated; the first page shown is page firstPage.
    explicit CCustomPropertysheet(const QString &caption, QWidget *parent = nullptr, int firstPage = 0);

    bool OnInitDialog() override;
    bool PreTranslateMessage(QKeyEvent *event) override;
};

} // namespace net
