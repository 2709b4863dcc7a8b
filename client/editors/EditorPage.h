#pragma once
// What every page of the configuration editors shares: its help page, the
// translation of its layout when it opens, the editing rights of the session, and
// messages titled "Messaggio per l'utente". Pages edit only the values their
// launcher hands them; they read the model only to decide what they offer.
#include "platform/ui/PropertySheet.h"

#include <QString>
#include <functional>
#include <initializer_list>

namespace net {

class CEditorPage : public platform::PropertyPage
{
public:
    // helpPage: the HTML page the sheet's help button opens while this page is shown.
    explicit CEditorPage(const QString &helpPage, QWidget *parent = nullptr);

    QString HelpPage() const { return m_helpPage; }
    void OnHelp() override;

    // The session's access level: 0 refused, 1 no password, 2 main password,
    // 3 extension password, 4 not connected.
    static int AccessLevel();
    // Whether the session may change a setting of the password level (0 none,
    // 1 extension password, 2 main password): a login without password changes
    // nothing, an extension password only what its level allows, the main password,
    // a refused login and offline work everything.
    static bool MayEdit(int passwordLevel = 2);

    // How help pages are opened; tests record the pages instead. Returns the former one.
    using HelpShower = std::function<void(const QString &page)>;
    static HelpShower SetHelpShower(HelpShower shower);
    // Opens a help page the way pages do (dialogs of the editors use it too).
    static void ShowHelpPage(const QString &page);

    // A message box titled with the translated "Messaggio per l'utente"; the text is
    // translated (Italian in, as the table keys it). Returns the button pressed.
    static int UserMessage(const QString &italianText, unsigned flags);
    // The same for a text that is already translated.
    static int UserMessageText(const QString &text, unsigned flags);

protected:
    // The shared first steps: the base (values into the controls), then the
    // layout's texts in the user's language. A box in its third state (a value not
    // known, NotKnown.h) keeps to two states once clicked.
    bool OnInitDialog() override;
    void EnableControls(std::initializer_list<int> ids, bool enable);
    // A drop-down list's selection as the index it stands for: loading selects it
    // (nothing when the list has no such item, or for NotKnown::kNoChoice); saving
    // takes the selection, and keeps the value when nothing is selected, so a value
    // the list cannot show, or one not known, is not lost.
    static void DDX_ListIndex(platform::DataExchange &dx, int id, quint8 &value);
    // Fills a drop-down list with the translations of Italian texts.
    void FillList(int id, std::initializer_list<const char *> italianTexts);

private:
    QString m_helpPage;
};

} // namespace net
