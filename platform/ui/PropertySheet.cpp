/*
 * Shows pages in a stacked widget, with a tab bar to choose among them. A tab click and a call
 * from code both end in SetActivePage, which asks the page being left, moves stack and tabs, then
 * initialises the page entered. AddPage only appends, so a page's position in m_pages is also its
 * tab index, and m_active holds that index, -1 before the first activation. m_switching is set
 * around the sheet's own changes to the tab bar, so that onTabChanged does not take them for the
 * user's.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/core/Locale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace platform {

PropertyPage::PropertyPage(QWidget *parent) : Dialog(parent) {}

QString PropertyPage::Title() const
{
    // AddPage reads this once for the tab, so a title set later does not reach the tab.
    return m_title.isEmpty() ? windowTitle() : m_title;
}

bool PropertyPage::OnSetActive()
{
    return true;
}

bool PropertyPage::OnKillActive()
{
    return UpdateData(true);
}

void PropertyPage::keyPressEvent(QKeyEvent *event)
{
    // Passes over the base dialog's handler, since QDialog acts on Enter and Escape itself.
    QWidget::keyPressEvent(event); // ignored: goes on to the sheet
}

PropertySheet::PropertySheet(const QString &caption, QWidget *parent, int selectPage)
    : Dialog(parent), m_tabs(new QTabBar(this)), m_stack(new QStackedWidget(this)),
      m_help(new QPushButton(QStringLiteral("?"), this)), m_firstPage(selectPage)
{
    setWindowTitle(caption);
    auto *ok = new QPushButton(Loc("OK"), this);
    auto *cancel = new QPushButton(CLocale::Tr(QStringLiteral("Annulla")), this);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    SetControlId(m_help, IDHELP);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_stack->setFrameShape(QFrame::StyledPanel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);
    m_help->setEnabled(false);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });
}

PropertySheet::~PropertySheet()
{
    // The pages outlive the sheet on their launcher's stack: give them back.
    for (const QPointer<PropertyPage> &page : m_pages) {
        if (page) {
            page->m_sheet = nullptr;
            // The stack widget is deleted with its children after this body ends, so a page still
            // parented there would be deleted too.
            page->setParent(nullptr);
        }
    }
}

void PropertySheet::AddPage(PropertyPage *page)
{
    if (!page || m_pages.contains(page))
        return;
    page->m_sheet = this;
    // Qt::Widget drops the dialog's window flag; the page then shows inside the stack instead of
    // as a window of its own.
    page->setParent(m_stack, Qt::Widget);
    m_stack->addWidget(page);
    m_pages.append(page);
    // QTabBar makes the first tab added current and emits currentChanged. Unguarded, that would
    // open page 0 before OnInitDialog picks the first page.
    m_switching = true;
    m_tabs->addTab(page->Title());
    m_switching = false;
}

PropertyPage *PropertySheet::GetPage(int index) const
{
    // Null for -1 (nothing active yet) and also for a page destroyed meanwhile, whose QPointer has
    // cleared itself.
    return index >= 0 && index < m_pages.size() ? m_pages.at(index).data() : nullptr;
}

bool PropertySheet::SetActivePage(int index)
{
    PropertyPage *page = GetPage(index);
    if (!page)
        return false;
    if (index == m_active)
        return true;
    if (PropertyPage *current = GetActivePage(); current && current->IsInitialized()
        && !current->OnKillActive())
        return false;
    // Set only once the old page has agreed, and before EnsureInitialized, so GetActivePage
    // already gives the new page while its OnInitDialog runs.
    m_active = index;
    m_stack->setCurrentWidget(page);
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    page->EnsureInitialized();
    page->OnSetActive();
    updateHelpButton();
    activePageChanged(index);
    return true;
}

void PropertySheet::onTabChanged(int index)
{
    if (m_switching)
        return;
    if (!SetActivePage(index)) {
        // The page refused to be left: the tab goes back to it.
        m_switching = true;
        // m_active still names the old page, as a refusal returns before it is changed.
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
    }
}

void PropertySheet::updateHelpButton()
{
    PropertyPage *page = GetActivePage();
    m_help->setEnabled(page && page->HasHelp());
}

bool PropertySheet::OnInitDialog()
{
    Dialog::OnInitDialog();
    // With 3 pages, a first page of 5 opens page 2 and -1 opens page 0.
    if (!m_pages.isEmpty())
        SetActivePage(qBound(0, m_firstPage, int(m_pages.size()) - 1));
    return true;
}

void PropertySheet::OnOK()
{
    if (PropertyPage *current = GetActivePage(); current && !current->OnKillActive())
        return;
    if (!OnConfirm())
        return;
    // Only the active page had to be asked above: other opened pages passed OnKillActive when they
    // were left.
    for (const QPointer<PropertyPage> &page : m_pages)
        if (page && page->IsInitialized())
            page->OnOK();
    EndDialog(IDOK);
}

bool PropertySheet::HoldsTypedWork() const
{
    if (Dialog::HoldsTypedWork())
        return true;
    for (const QPointer<PropertyPage> &page : m_pages)
        if (page && page->IsInitialized() && page->HoldsTypedWork())
            return true;
    return false;
}

bool PropertySheet::MayDropWork()
{
    if (!HoldsTypedWork())
        return true;
    // The question is asked over the work it drops: a page holding some is shown.
    if (PropertyPage *active = GetActivePage(); !active || !active->HoldsTypedWork())
        for (const QPointer<PropertyPage> &page : m_pages)
            if (page && page->IsInitialized() && page->HoldsTypedWork()) {
                SetActivePage(page);
                break;
            }
    return AskDropTypedWork();
}

void PropertySheet::OnCancel()
{
    for (const QPointer<PropertyPage> &page : m_pages)
        if (page && page->IsInitialized())
            page->OnCancel();
    EndDialog(IDCANCEL);
}

void PropertySheet::OnHelp()
{
    if (PropertyPage *page = GetActivePage(); page && page->HasHelp())
        page->OnHelp();
}

} // namespace platform
