#include "handheld/windows/PocketprogApp.h"

#include "handheld/PageTable.h"
#include "handheld/windows/ExtensionPages.h"
#include "handheld/windows/FileClockRelayPages.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/LinePages.h"
#include "handheld/windows/LoginDlg.h"
#include "handheld/windows/SessionPage.h"
#include "handheld/windows/SwitchboardPages.h"

#include <QApplication>
#include <QMenuBar>
#include <QStackedWidget>

namespace handheld {

using namespace pages;

CPocketprogApp::CPocketprogApp(const QString &dataFolder)
    : m_programFolder(dataFolder)
{
    // The pages' face; where it is missing, a serif of the same measure stands in.
    QFont::insertSubstitutions(QStringLiteral("Times New Roma"),
                               {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("DejaVu Serif")});
    m_appFont = QFont(QStringLiteral("Times New Roma"));
    m_appFont.setStyleHint(QFont::Serif);
    m_appFont.setPixelSize(13);
    m_appFont.setWeight(QFont::Normal);
    m_editFont = QApplication::font();
    m_editFont.setPixelSize(12);

    m_screen = std::make_unique<CHandheldScreen>([this] { Quit(); });
    m_screen->setWindowTitle(PageTitle(102));
    CPageDialog *login = createPage(SlotLogin);
    m_screen->Pages()->setCurrentWidget(login);
    m_current = login;
    login->ConnectCommands(m_screen->MenuBar());
}

CPocketprogApp::~CPocketprogApp()
{
    // The link's threads post to the pages: they end before the pages go.
    m_engine.StopLinkTimer();
    m_port.CloseLink();
    m_engine.setTargets(nullptr, nullptr, nullptr);
    m_screen.reset();
}

void CPocketprogApp::Start(bool runLinkTimer)
{
    if (runLinkTimer)
        m_engine.StartLinkTimer();
    m_screen->show();
}

void CPocketprogApp::Quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_engine.StopLinkTimer();
    m_port.CloseLink();
    m_screen->hide();
    emit quitRequested();
}

QMenuBar *CPocketprogApp::MenuBar() const
{
    return m_screen->MenuBar();
}

CPageDialog *CPocketprogApp::Page(int slot) const
{
    return (slot >= 0 && slot < int(m_pages.size())) ? m_pages[size_t(slot)] : nullptr;
}

CPageDialog *CPocketprogApp::createPage(int slot)
{
    CPageDialog *page = nullptr;
    switch (slot) {
    case SlotLogin: page = new CPocketprogDlg(*this); break;
    case SlotSession: page = new CPocketprogDlg1(*this); break;
    case SlotFile: page = new CPocketprogDlg2(*this); break;
    case SlotHardware: page = new CPocketprogDlg3(*this); break;
    case SlotCodes: page = new CPocketprogDlg41(*this); break;
    case SlotTimes: page = new CPocketprogDlg42(*this); break;
    case SlotServices: page = new CPocketprogDlg43(*this); break;
    case SlotClasses: page = new CPocketprogDlg5(*this); break;
    case SlotLineFunctions: page = new CPocketprogDlg61(*this); break;
    case SlotNight: page = new CPocketprogDlg62(*this); break;
    case SlotNumberLists: page = new CPocketprogDlg7(*this); break;
    case SlotRelay: page = new CPocketprogDlg8(*this); break;
    case SlotLines: page = new CPocketprogDlg91(*this); break;
    case SlotLinesDisa: page = new CPocketprogDlg92(*this); break;
    case SlotLinesBlack: page = new CPocketprogDlg93(*this); break;
    case SlotExtensions: page = new CPocketprogDlg101(*this); break;
    case SlotJoin: page = new CPocketprogDlg102(*this); break;
    case SlotDivert: page = new CPocketprogDlg103(*this); break;
    case SlotFunctions: page = new CPocketprogDlg104(*this); break;
    case SlotDoorphone: page = new CPocketprogDlg11(*this); break;
    case SlotClock: page = new CPocketprogDlg12(*this); break;
    default: return nullptr;
    }
    // A page of the screen, not a window of its own.
    page->setWindowFlags(Qt::Widget);
    m_screen->Pages()->addWidget(page);
    m_pages[size_t(slot)] = page;
    page->EnsureInitialized();
    if (slot == SlotLogin || slot == SlotSession || slot == SlotClock)
        m_engine.setTargets(m_pages[SlotLogin], m_pages[SlotSession], m_pages[SlotClock]);
    return page;
}

int CPocketprogApp::ShowPage(int slot, CPageDialog *leaving)
{
    const PageInfo *info = PageBySlot(slot);
    return info ? ShowPage(slot, info->dialogId, leaving) : -1;
}

int CPocketprogApp::ShowPage(int slot, int dialogId, CPageDialog *leaving)
{
    if (!PageBySlot(slot))
        return -1;
    m_screen->setWindowTitle(PageTitle(dialogId));
    const bool mainPage = slot == SlotLogin || slot == SlotSession;
    if (mainPage)
        slot = m_port.isOpen() ? SlotSession : SlotLogin;
    CPageDialog *chosen = Page(slot) ? Page(slot) : createPage(slot);
    m_screen->MenuBar()->setVisible(mainPage);
    if (leaving && leaving != Page(SlotLogin))
        leaving->Store(0);
    m_screen->Pages()->setCurrentWidget(chosen);
    m_current = chosen;
    m_engine.sessionPageCurrent = slot == SlotSession;
    if (slot != SlotLogin)
        chosen->Load(0);
    return slot;
}

int CPocketprogApp::CurrentExtension() const
{
    const auto *page = PageAs<CPocketprogDlg101>(SlotExtensions);
    return page ? page->Record() : 41;
}

int CPocketprogApp::CurrentLine() const
{
    const auto *page = PageAs<CPocketprogDlg91>(SlotLines);
    return page ? page->Record() : 1;
}

} // namespace handheld
