#include "handheld/windows/PocketprogApp.h"

#include "handheld/AppTitle.h"
#include "handheld/PageTable.h"
#include "handheld/windows/ExtensionPages.h"
#include "handheld/windows/FileClockRelayPages.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/LinePages.h"
#include "handheld/windows/LoginDlg.h"
#include "handheld/windows/SessionPage.h"
#include "handheld/windows/SwitchboardPages.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/OnScreen.h"

#include <QApplication>
#include <QMenuBar>
#include <QStackedWidget>

#include <utility>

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

    m_screen = std::make_unique<CHandheldScreen>([this] { return RequestClose(); });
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
    platform::KeepOnScreenWhenShown(m_screen.get());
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

bool CPocketprogApp::RequestClose()
{
    using namespace platform;
    if (m_quitting)
        return true;
    const QString title = AppTitle();
    if (m_writeFirst) {
        if (MessageBox(QStringLiteral("The changes are being written to the exchange. Close without waiting? (The "
                                      "exchange may keep only part of them.)"),
                       title, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES) {
            // Waited for: the close comes once the write went whole, in place of
            // whatever was to follow it.
            m_afterWrite = [this] { RequestClose(); };
            return false;
        }
        return endNow();
    }
    // What the page shown holds goes into the image, as leaving it would.
    if (m_current && m_current != Page(SlotLogin))
        m_current->Store(0);
    const uint32_t blocks = m_engine.UnwrittenBlocks();
    if (!blocks)
        return endNow();
    const QString names = CPocketprogDlg1::BlockNames(blocks);
    if (!m_port.isOpen()) {
        // Nothing can be written now: dropped, or kept here (File > Save keeps them
        // on the handheld; a new session writes them).
        if (MessageBox(QStringLiteral("The changes to %1 have not been written to the exchange, and the link is "
                                      "closed. Close and lose them? (No: Pocketprog stays open with them.)")
                           .arg(names),
                       title, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES)
            return false;
        return endNow();
    }
    switch (MessageBox(QStringLiteral("The changes to %1 have not been written to the exchange. Write them before "
                                      "closing? (No: close and lose them. Cancel: stay.)")
                           .arg(names),
                       title, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDNO:
        return endNow();
    case IDYES:
        break;
    default:
        return false;
    }
    // Once written the close is asked again: it ends at once unless an edit was
    // made meanwhile.
    writeFirst(blocks, [this] { RequestClose(); });
    return false;
}

bool CPocketprogApp::endNow()
{
    // A name typed on the File page and not used is the last thing asked about.
    if (auto *file = PageAs<CPocketprogDlg2>(SlotFile); file && !file->MayClose())
        return false;
    Quit();
    return true;
}

bool CPocketprogApp::RequestDisconnect()
{
    using namespace platform;
    const uint32_t blocks = m_port.isOpen() && !m_writeFirst ? m_engine.UnwrittenBlocks() : 0;
    if (blocks) {
        switch (MessageBox(QStringLiteral("The changes to %1 have not been written to the exchange. Write them before "
                                          "disconnecting? (No: disconnect, and keep them unwritten. Cancel: stay "
                                          "connected.)")
                               .arg(CPocketprogDlg1::BlockNames(blocks)),
                           AppTitle(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDNO:
            break;
        case IDYES:
            // Once written, asked again: an edit made meanwhile is not cut off either.
            writeFirst(blocks, [this] { RequestDisconnect(); });
            return false;
        default:
            return false;
        }
    }
    m_engine.Disconnect();
    return true;
}

bool CPocketprogApp::ReplaceImage(const std::function<bool()> &replace)
{
    using namespace platform;
    const QString title = AppTitle();
    // A read or write running would mix the images, in the handheld and in the exchange.
    if (m_writeFirst || m_engine.isBusy()) {
        MessageBox(QStringLiteral("IrDA Port is busy!"), title, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (const uint32_t blocks = m_engine.UnwrittenBlocks()) {
        const QString names = CPocketprogDlg1::BlockNames(blocks);
        if (!m_port.isOpen()) {
            if (MessageBox(QStringLiteral("The changes to %1 have not been written to the exchange, and the link is "
                                          "closed. Lose them? (No: keep them, and this image.)")
                               .arg(names),
                           title, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
                != IDYES)
                return false;
        } else {
            switch (MessageBox(QStringLiteral("The changes to %1 have not been written to the exchange. Write them "
                                              "first? (No: lose them. Cancel: keep them, and this image.)")
                                   .arg(names),
                               title, MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDNO:
                break;
            case IDYES:
                // Once written, asked again: an edit made meanwhile is not lost either.
                writeFirst(blocks, [this, replace] { ReplaceImage(replace); });
                return false;
            default:
                return false;
            }
        }
    }
    if (!replace())
        return false;
    m_engine.ForgetEdits();
    return true;
}

bool CPocketprogApp::writeFirst(uint32_t blocks, std::function<void()> then)
{
    // The link may have gone while the question was open.
    if (!m_port.isOpen()) {
        platform::MessageBox(QStringLiteral("The changes to %1 could not be written to the exchange: the link is "
                                            "closed. Pocketprog stays open with them.")
                                 .arg(CPocketprogDlg1::BlockNames(blocks)),
                             AppTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    // The session page shows the write.
    ShowPage(SlotSession, m_current);
    m_afterWrite = std::move(then);
    if (m_engine.isBusy()) {
        // A read or write the user started runs to its end first; what it leaves
        // unwritten is written then (OnLinkNews).
        m_writeFirst = blocks;
        m_writeWhenFree = true;
        return true;
    }
    auto *session = PageAs<CPocketprogDlg1>(SlotSession);
    if (session && session->WriteBlocks(blocks)) {
        m_writeFirst = blocks;
        return true;
    }
    m_afterWrite = {};
    return false;
}

void CPocketprogApp::OnLinkNews()
{
    if (!m_writeFirst || m_quitting)
        return;
    if (m_port.isOpen() && m_engine.isBusy())
        return; // still writing
    const uint32_t left = m_engine.UnwrittenBlocks() & m_writeFirst;
    if (std::exchange(m_writeWhenFree, false) && left && m_port.isOpen()) {
        auto *session = PageAs<CPocketprogDlg1>(SlotSession);
        if (session && session->WriteBlocks(left)) {
            m_writeFirst = left;
            return;
        }
    }
    m_writeFirst = 0;
    const std::function<void()> then = std::exchange(m_afterWrite, {});
    if (!left) {
        if (then)
            then();
        return;
    }
    platform::MessageBox(QStringLiteral("The changes to %1 could not be written to the exchange. Pocketprog stays "
                                        "open with them.")
                             .arg(CPocketprogDlg1::BlockNames(left)),
                         AppTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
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
