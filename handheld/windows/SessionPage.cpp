#include "handheld/windows/SessionPage.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/SessionStatus.h"
#include "handheld/windows/Pictures.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace handheld {

using namespace ids::session;

namespace {

const struct {
    int id;
    uint32_t bit;
    const char *name;
} kBlocks[] = {
    {System, pp::ReqSystem, "SwitchBoard"}, {Lines, pp::ReqLines, "Lines"},
    {Extensions, pp::ReqExtensions, "Extensions"}, {Doorphone, pp::ReqDoorphone, "DoorPhone"},
    {Classes, pp::ReqClasses, "Classes"}, {Lists, pp::ReqLists, "Lists"},
};

int warn(const QString &text, unsigned buttons = platform::MB_OK)
{
    return platform::MessageBox(text, AppTitle(), buttons | platform::MB_ICONEXCLAMATION);
}

} // namespace

CPocketprogDlg1::CPocketprogDlg1(CPocketprogApp &app)
    : CPageDialog(app, pages::SlotSession), m_ui(std::make_unique<Ui::CPocketprogDlg1>())
{
    m_ui->setupUi(this);
}

CPocketprogDlg1::~CPocketprogDlg1() = default;

bool CPocketprogDlg1::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    Item<QLabel>(Sending)->setPixmap(SendingPicture(24));
    Item<QLabel>(Waiting)->setPixmap(WaitingPicture(24));
    for (int id : {Sending, Waiting}) {
        QWidget *w = GetDlgItem(id);
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
        w->hide();
    }
    // No reset is chosen until the user picks one.
    Item<QComboBox>(ResetKind)->setCurrentIndex(-1);
    return true;
}

void CPocketprogDlg1::LoadFromImage(int)
{
    SetDlgItemText(Release, pages::ReleaseText(Image()));
}

void CPocketprogDlg1::StoreToImage(int)
{
    SetDlgItemText(Status, QString());
}

void CPocketprogDlg1::ClearStatus()
{
    SetDlgItemText(Status, QString());
    GetDlgItem(Sending)->hide();
    GetDlgItem(Waiting)->hide();
}

uint32_t CPocketprogDlg1::selectedBlocks() const
{
    uint32_t blocks = 0;
    for (const auto &b : kBlocks) {
        if (Item<QCheckBox>(b.id)->isChecked())
            blocks |= b.bit;
    }
    return blocks;
}

QString CPocketprogDlg1::BlockNames(uint32_t blocks)
{
    QStringList names;
    for (const auto &b : kBlocks)
        if (blocks & b.bit)
            names << QString::fromLatin1(b.name);
    return names.join(QStringLiteral(", "));
}

bool CPocketprogDlg1::WriteBlocks(uint32_t blocks)
{
    // Over a closed link nothing would go, yet the write would stay pending.
    if (!App().Port().isOpen()) {
        warn(QStringLiteral("No Connection!"));
        return false;
    }
    return !refusedWhileBusy() && !refusedPasswords(blocks) && App().Engine().StartWrite(blocks);
}

bool CPocketprogDlg1::refusedWhileBusy()
{
    if (!App().Engine().isBusy())
        return false;
    warn(QStringLiteral("IrDA Port is busy!"));
    return true;
}

// The exchange gets no password its page would refuse: the pages take four digits.
bool CPocketprogDlg1::refusedPasswords(uint32_t blocks)
{
    uint8_t image[img::kImageSize];
    App().Engine().CopyImage(image);
    if ((blocks & pp::ReqSystem) && !img::PasswordValid(image + img::kSystemBlock + 2)) {
        warn(QStringLiteral("Illegal Password."));
        return true;
    }
    const int extension = (blocks & pp::ReqExtensions) ? img::ShortPasswordExtension(image) : 0;
    if (extension != 0) {
        warn(QStringLiteral("Illegal Password, Extension %1").arg(extension));
        return true;
    }
    return false;
}

// A read brings the exchange's values over edits not yet written: only when the user says so.
bool CPocketprogDlg1::refusedOverEdits(uint32_t blocks)
{
    const uint32_t over = blocks & App().Engine().UnwrittenBlocks();
    if (!over)
        return false;
    return warn(QStringLiteral("The changes to %1 have not been written to the exchange. Read the exchange's "
                               "values over them? (No: keep them.)")
                    .arg(BlockNames(over)),
                unsigned(platform::MB_YESNO) | platform::MB_DEFBUTTON2)
        != platform::IDYES;
}

void CPocketprogDlg1::OnReset()
{
    if (refusedWhileBusy())
        return;
    const auto *list = Item<QComboBox>(ResetKind);
    const int kind = list->currentIndex();
    // Nothing chosen is refused rather than sent as an unknown reset.
    if (kind < 0) {
        warn(QStringLiteral("Please Select a Reset First!"));
        return;
    }
    // What the exchange holds there goes: Enter answers Cancel.
    if (warn(QStringLiteral("Reset %1 ?").arg(list->itemText(kind)),
             unsigned(platform::MB_OKCANCEL) | platform::MB_DEFBUTTON2)
        != platform::IDOK)
        return;
    App().Engine().StartReset(kind);
}

bool CPocketprogDlg1::OnCommand(int id)
{
    PabxImage &engine = App().Engine();
    switch (id) {
    case All: {
        const bool on = Item<QCheckBox>(All)->isChecked();
        for (const auto &b : kBlocks)
            Item<QCheckBox>(b.id)->setChecked(on);
        return true;
    }
    case Read:
        if (!refusedWhileBusy() && !refusedOverEdits(selectedBlocks()))
            engine.StartRead(selectedBlocks());
        return true;
    case Write:
        WriteBlocks(selectedBlocks());
        return true;
    case Reset:
        OnReset();
        return true;
    case Disconnect:
        App().RequestDisconnect();
        return true;
    case Exit:
        App().RequestClose();
        return true;
    default:
        // The menu bar's commands belong to the login dialog.
        if (auto *login = App().Page(pages::SlotLogin))
            return login->OnCommand(id);
        return false;
    }
}

void CPocketprogDlg1::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    if (message == pp::WM_PP_ACTIVITY) {
        if (wparam < 0 || wparam > 2)
            return;
        GetDlgItem(Sending)->setVisible(wparam == 0);
        GetDlgItem(Waiting)->setVisible(wparam == 1);
    } else if (message == pp::WM_PP_STATUS) {
        SetDlgItemText(Status, pages::SessionStatusText(wparam, lparam, GetDlgItemText(Status)));
        App().OnLinkNews();
    }
}

} // namespace handheld
