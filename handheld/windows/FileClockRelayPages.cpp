#include "handheld/windows/FileClockRelayPages.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg12.h"
#include "ui_CPocketprogDlg2.h"
#include "ui_CPocketprogDlg8.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace handheld {

using namespace pages;

namespace {

void warn(const QString &text)
{
    platform::MessageBox(text, AppTitle(), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// The exchange can be asked only over an open link, one request at a time.
bool refusedRequest(CPocketprogApp &app)
{
    if (!app.Port().isOpen()) {
        warn(QStringLiteral("No Connection!"));
        return true;
    }
    if (app.Engine().isBusy()) {
        warn(QStringLiteral("Busy!"));
        return true;
    }
    return false;
}

} // namespace

// ---- File -------------------------------------------------------------------

CPocketprogDlg2::CPocketprogDlg2(CPocketprogApp &app)
    : CPageDialog(app, SlotFile), m_ui(std::make_unique<Ui::CPocketprogDlg2>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg2::~CPocketprogDlg2() = default;

bool CPocketprogDlg2::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    auto *list = Item<QListWidget>(ids::file::List);
    connect(list, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            SetDlgItemText(ids::file::Name, name);
    });
    return true;
}

void CPocketprogDlg2::SetActionText(const QString &text)
{
    SetDlgItemText(ids::file::Action, text);
}

void CPocketprogDlg2::refreshList()
{
    auto *list = Item<QListWidget>(ids::file::List);
    list->clear();
    const QStringList names = img::ListImageFiles(App().ProgramFolder());
    list->addItems(names);
    if (names.isEmpty())
        SetDlgItemText(ids::file::Name, QString());
}

void CPocketprogDlg2::LoadFromImage(int)
{
    refreshList();
}

bool CPocketprogDlg2::OnCommand(int id)
{
    if (id != ids::file::Action)
        return CPageDialog::OnCommand(id);
    const QString folder = App().ProgramFolder();
    const QString name = GetDlgItemText(ids::file::Name);
    switch (App().fileMode) {
    case FileOpen:
        App().ReplaceImage([this, folder, name] {
            if (!img::OpenImageFile(folder, name, Image()))
                return false;
            ShowSlot(SlotLogin);
            return true;
        });
        break;
    case FileSave:
        img::SaveImageFile(folder, name, Image());
        refreshList();
        break;
    case FileDelete:
        if (img::DeleteImageFile(folder, name)) {
            SetDlgItemText(ids::file::Name, QString());
            refreshList();
        }
        break;
    default:
        break;
    }
    return true;
}

// ---- Date/Hour --------------------------------------------------------------

CPocketprogDlg12::CPocketprogDlg12(CPocketprogApp &app)
    : CPageDialog(app, SlotClock), m_ui(std::make_unique<Ui::CPocketprogDlg12>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg12::~CPocketprogDlg12() = default;

bool CPocketprogDlg12::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    auto *date = Item<QDateEdit>(ids::clock::Date);
    auto *time = Item<QTimeEdit>(ids::clock::Time);
    date->setFont(App().AppFont());
    time->setFont(App().AppFont());
    if (date->calendarWidget())
        date->calendarWidget()->setFont(App().AppFont());
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    // The exchange keeps the year as year - 2000 in one byte.
    connect(date, &QDateEdit::dateChanged, this, [date](const QDate &d) {
        if (d.isValid() && (d.year() < 2000 || d.year() > 2099))
            date->setDate(QDate(2000, d.month(), d.day()));
    });
    return true;
}

void CPocketprogDlg12::LoadFromImage(int)
{
    const uint8_t *clock = Image() + img::kDateBlock;
    Item<QDateEdit>(ids::clock::Date)->setDate(QDate(clock[2] + 2000, clock[3], clock[4]));
    Item<QTimeEdit>(ids::clock::Time)->setTime(QTime(clock[5], clock[6], 0));
}

void CPocketprogDlg12::StoreToImage(int)
{
    uint8_t *clock = Image() + img::kDateBlock;
    const QDate d = Item<QDateEdit>(ids::clock::Date)->date();
    const QTime t = Item<QTimeEdit>(ids::clock::Time)->time();
    clock[2] = uint8_t((d.year() - 2000) & 0xFF);
    clock[3] = uint8_t(d.month());
    clock[4] = uint8_t(d.day());
    clock[5] = uint8_t(t.hour());
    clock[6] = uint8_t(t.minute());
}

bool CPocketprogDlg12::OnCommand(int id)
{
    PabxImage &engine = App().Engine();
    if (id == ids::clock::Read) {
        if (!refusedRequest(App()))
            engine.StartClockRead();
        return true;
    }
    if (id == ids::clock::Write) {
        if (!refusedRequest(App())) {
            Store(0);
            engine.StartClockWrite();
        }
        return true;
    }
    return CPageDialog::OnCommand(id);
}

void CPocketprogDlg12::OnAppMessage(int message, qintptr, qintptr)
{
    if (message == pp::WM_PP_CLOCK)
        Load(0);
}

// ---- Relay ------------------------------------------------------------------

CPocketprogDlg8::CPocketprogDlg8(CPocketprogApp &app)
    : CPageDialog(app, SlotRelay), m_ui(std::make_unique<Ui::CPocketprogDlg8>())
{
    m_ui->setupUi(this);
    SetNavigation(SlotLogin, -1);
}

CPocketprogDlg8::~CPocketprogDlg8() = default;

bool CPocketprogDlg8::OnCommand(int id)
{
    using namespace ids::relay;
    if (id >= Relay1 && id <= Relay4) {
        // At most one relay is chosen.
        if (Item<QCheckBox>(id)->isChecked()) {
            for (int other = Relay1; other <= Relay4; ++other) {
                if (other != id)
                    Item<QCheckBox>(other)->setChecked(false);
            }
        }
        return true;
    }
    if (id == Test) {
        if (refusedRequest(App()))
            return true;
        int mask = 0;
        for (int n = 0; n < 4; ++n) {
            if (Item<QCheckBox>(Relay1 + n)->isChecked())
                mask |= 1 << n;
        }
        App().Engine().StartRelayTest(mask);
        return true;
    }
    return CPageDialog::OnCommand(id);
}

} // namespace handheld
