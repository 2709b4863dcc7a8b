#pragma once
// Property sheets: a modal dialog of tabs, one PropertyPage per tab, with the
// buttons OK (id 1), "Annulla" (id 2) and help (IDHELP); there is no Apply.
//
// A page is built from its layout at construction, but its OnInitDialog runs only
// when its tab is first shown, so a page the user never opened keeps the values
// it was given. Changing tab asks the active page's OnKillActive (by default
// UpdateData(true)), which may keep the user on the page. OK asks the active page
// the same, then the sheet's OnConfirm (which may keep the sheet open), then calls
// OnOK of every page that was opened and ends with IDOK;
// "Annulla" (Escape, the close) asks once over the typed work of every opened page
// (HoldsTypedWork, showing the first page that holds some), then calls OnCancel of
// every opened page and ends with IDCANCEL. The help button is enabled while the
// active page has help, and calls its OnHelp.
//
// Pages are not owned by the sheet (launchers keep both on their stack).
#include "platform/ui/Dialog.h"

#include <QList>
#include <QPointer>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace platform {

class PropertySheet;

class PropertyPage : public Dialog
{
public:
    explicit PropertyPage(QWidget *parent = nullptr);

    // The tab title; without one, the layout's window title.
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const;
    void SetHasHelp(bool hasHelp) { m_hasHelp = hasHelp; }
    bool HasHelp() const { return m_hasHelp; }
    PropertySheet *GetParentSheet() const { return m_sheet; }

    // The page becomes the active one (after its OnInitDialog); false refuses.
    virtual bool OnSetActive();
    // The page is left (tab change or OK); false keeps the user on it.
    virtual bool OnKillActive();
    // Called by the sheet for every opened page: on a page the base does nothing.
    void OnOK() override {}
    void OnCancel() override {}

    void accept() override {}
    void reject() override {}

protected:
    // Enter and Esc belong to the sheet.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class PropertySheet;
    QString m_title;
    bool m_hasHelp = false;
    PropertySheet *m_sheet = nullptr;
};

class PropertySheet : public Dialog
{
public:
    explicit PropertySheet(const QString &caption = {}, QWidget *parent = nullptr,
                           int selectPage = 0);
    ~PropertySheet() override;

    void AddPage(PropertyPage *page);
    int GetPageCount() const { return int(m_pages.size()); }
    PropertyPage *GetPage(int index) const;
    PropertyPage *GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }
    // Leaves the active page (which may refuse) and shows the page; true when shown.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage *page) { return SetActivePage(m_pages.indexOf(page)); }
    QTabBar *TabBar() const { return m_tabs; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnHelp() override;
    // What the sheet's controls and those of every opened page hold typed.
    bool HoldsTypedWork() const override;
    bool MayDropWork() override;

protected:
    // The stack of pages, for sheets that show another page chooser than tabs.
    QStackedWidget *Stack() const { return m_stack; }
    // After a page became the active one (and was shown).
    virtual void activePageChanged(int index) { Q_UNUSED(index); }
    // OK, once the active page was left and before the pages' OnOK: false keeps the
    // sheet open.
    virtual bool OnConfirm() { return true; }

private:
    void onTabChanged(int index);
    void updateHelpButton();

    QList<QPointer<PropertyPage>> m_pages;
    QTabBar *m_tabs;
    QStackedWidget *m_stack;
    QPushButton *m_help;
    int m_active = -1;
    int m_firstPage;
    bool m_switching = false;
};

} // namespace platform
