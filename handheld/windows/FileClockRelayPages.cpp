#include "handheld/windows/FileClockRelayPages.h"

#include "handheld/AppTitle.h"
#include "handheld/DataImage.h"
#include "handheld/ImageFiles.h"
#include "handheld/PageIds.h"
#include "handheld/PageTable.h"
#include "handheld/windows/HandheldScreen.h"
#include "handheld/windows/PocketprogApp.h"
#include "platform/core/MessageBox.h"
#include "ui_CPocketprogDlg12.h"
#include "ui_CPocketprogDlg2.h"
#include "ui_CPocketprogDlg8.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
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
    // The name box holds the name the action works on: the file the list highlights,
    // or a name typed there, which a tap on another file does not overwrite unasked.
    auto *list = Item<QListWidget>(ids::file::List);
    auto *name = Item<QLineEdit>(ids::file::Name);
    platform::EntryFields::Member member;
    member.key = [list](int row) { return QVariant(list->item(row)->text()); };
    // With no file highlighted the box keeps the name it holds (the one just used).
    member.show = [this, name](const QVariant &key) {
        if (key.isValid())
            name->setText(key.toString());
        m_filledName = name->text();
    };
    member.apply = [this](const QVariant &) { return act(); };
    member.name = [name](const QVariant &) { return name->text(); };
    m_nameField = std::make_unique<platform::EntryFields>(list, QList<QWidget *>{name}, member);
    // An emptied box holds no name to lose, and names no file: a tap on the file
    // that was highlighted fills it again.
    m_nameField->SetTypedRule([this, name] { return !name->text().isEmpty() && name->text() != m_filledName; });
    connect(name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && m_nameField->ShownKey().isValid())
            m_nameField->ShowNew();
    });
    m_nameField->SetMarkTarget(&App().Screen());
    SetActionText(GetDlgItemText(ids::file::Action));
    return true;
}

void CPocketprogDlg2::SetActionText(const QString &text)
{
    SetDlgItemText(ids::file::Action, text);
    platform::EntryFields::Texts texts = HandheldTexts();
    texts.move = QStringLiteral("The name \"%1\" was typed here and not used. ") + text
        + QStringLiteral(" it before another file is shown? (No: the name typed is dropped. Cancel: it stays.)");
    texts.confirm = texts.move;
    texts.discard = QStringLiteral("The name \"%1\" typed on the File page has not been used. Close anyway?");
    m_nameField->SetTexts(texts);
}

bool CPocketprogDlg2::MayClose()
{
    return m_nameField->MayDiscard();
}

void CPocketprogDlg2::refreshList()
{
    auto *list = Item<QListWidget>(ids::file::List);
    {
        const platform::EntryFields::Refill refill(*m_nameField);
        list->clear();
        list->addItems(img::ListImageFiles(App().ProgramFolder()));
    }
    // A file shown that is gone empties the box; a name typed there stays.
    const QVariant shown = m_nameField->ShownKey();
    if (shown.isValid() && list->findItems(shown.toString(), Qt::MatchExactly).isEmpty()
        && !m_nameField->HoldsTyped()) {
        Item<QLineEdit>(ids::file::Name)->clear();
        m_nameField->ShowNew();
    } else {
        m_nameField->Reselect();
    }
}

void CPocketprogDlg2::LoadFromImage(int)
{
    refreshList();
    // The title is this page's again: it shows a name still typed here.
    m_nameField->SetMarkTarget(&App().Screen());
}

bool CPocketprogDlg2::OnCommand(int id)
{
    if (id != ids::file::Action)
        return CPageDialog::OnCommand(id);
    m_nameField->Apply();
    return true;
}

std::optional<QVariant> CPocketprogDlg2::act()
{
    const QString folder = App().ProgramFolder();
    const QString name = GetDlgItemText(ids::file::Name);
    // Done, the list highlights no file: the box keeps the name used (none after a
    // delete), no longer typed.
    switch (App().fileMode) {
    case FileOpen: {
        const bool opened = App().ReplaceImage([this, folder, name] {
            if (!img::OpenImageFile(folder, name, Image()))
                return false;
            // Opened after a write the question asked for, too: the name was used.
            m_nameField->ShowNew();
            ShowSlot(SlotLogin);
            return true;
        });
        return opened ? std::optional<QVariant>(QVariant()) : std::nullopt;
    }
    case FileSave:
        if (!img::SaveImageFile(folder, name, Image()))
            return std::nullopt;
        refreshList();
        return QVariant();
    case FileDelete:
        if (!img::DeleteImageFile(folder, name))
            return std::nullopt;
        Item<QLineEdit>(ids::file::Name)->clear();
        refreshList();
        return QVariant();
    default:
        return std::nullopt;
    }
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
