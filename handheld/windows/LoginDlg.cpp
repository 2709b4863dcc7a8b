#include "handheld/windows/LoginDlg.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/FileClockRelayPages.h"
#include "handheld/windows/Pictures.h"
#include "handheld/windows/PocketprogApp.h"
#include "handheld/windows/SessionPage.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg.h"

#include <QLabel>
#include <cstdio>
#include <QLineEdit>

namespace handheld {

using namespace pages;

namespace {
void warn(const QString &text)
{
    platform::MessageBox(text, AppTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}
} // namespace

CPocketprogDlg::CPocketprogDlg(CPocketprogApp &app)
    : CPageDialog(app, SlotLogin), m_ui(std::make_unique<Ui::CPocketprogDlg>())
{
    m_ui->setupUi(this);
}

CPocketprogDlg::~CPocketprogDlg() = default;

bool CPocketprogDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    const QPixmap icon = AppIconPicture(32);
    setWindowIcon(icon);
    Item<QLabel>(ids::login::Icon)->setPixmap(icon);
    QFont big = App().AppFont();
    big.setPixelSize(16);
    big.setWeight(QFont::DemiBold);
    for (int id : {ids::login::Title, ids::login::Subtitle})
        Item<QLabel>(id)->setFont(big);
    SetDlgItemText(ids::login::Subtitle, AppTitle() + QStringLiteral(" Term 1.0"));
    LimitToDigits(ids::login::Password, 4);
    Item<QLineEdit>(ids::login::Password)->setEchoMode(QLineEdit::Password);
    return true;
}

void CPocketprogDlg::OnConnect()
{
    const QString password = GetDlgItemText(ids::login::Password);
    if (password.size() != 4) {
        warn(QStringLiteral("Illegal Password."));
        return;
    }
    CIrdaPort &port = App().Port();
    if (port.isOpen()) {
        warn(QStringLiteral("IrDA Port already Opened."));
        return;
    }
    if (!port.Open(CIrdaPort::kHandheldPort)) {
        // The box keeps its words; the terminal says which port and why.
        std::fprintf(stderr, "Pocketprog: %s\n", port.lastError().toLocal8Bit().constData());
        warn(QStringLiteral("IrDA Port Failed!"));
        return;
    }
    App().Engine().StartLogin(password);
    port.StartThreads();
}

bool CPocketprogDlg::OnCommand(int id)
{
    CPageDialog *current = App().CurrentPage();
    switch (id) {
    case ids::login::Connect:
        OnConnect();
        return true;
    case ids::login::Quit:
        App().RequestClose();
        return true;
    case ID_FILE_NEW:
        App().ReplaceImage([this] {
            img::ResetImageDefaults(Image());
            return true;
        });
        return true;
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
    case ID_FILE_DELETE: {
        static const char *const labels[] = {"Open", "Save", "Delete"};
        App().fileMode = id - ID_FILE_OPEN + FileOpen;
        App().ShowPage(SlotFile, current);
        if (auto *file = App().PageAs<CPocketprogDlg2>(SlotFile))
            file->SetActionText(QString::fromLatin1(labels[id - ID_FILE_OPEN]));
        return true;
    }
    case ID_FILE_RESET:
        img::DeleteAllImageFiles(App().ProgramFolder());
        return true;
    default:
        break;
    }
    const int slot = MenuCommandSlot(id);
    if (slot < 0)
        return false;
    App().ShowPage(slot, current);
    return true;
}

void CPocketprogDlg::showMainPageIfSessionCurrent()
{
    if (App().CurrentPage() == App().Page(SlotSession))
        App().ShowPage(SlotLogin, 102, App().CurrentPage());
}

void CPocketprogDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    if (message == pp::WM_PP_LOGIN && wparam == 1) {
        if (App().CurrentPage() != App().Page(SlotSession))
            App().ShowPage(SlotSession, 130, App().CurrentPage());
    } else if (message == pp::WM_PP_LOGIN || message == pp::WM_PP_LINKCLOSED) {
        // The link is closed already, and the user told why.
        if (auto *session = App().PageAs<CPocketprogDlg1>(SlotSession))
            session->ClearStatus();
        showMainPageIfSessionCurrent();
        App().OnLinkNews();
    }
}

} // namespace handheld
