/*
 * Shows the system phone book as a filtered list with two edit fields, and saves or opens it as a
 * .rub file. FillList rebuilds the rows from m_book, asking listed about each entry; m_fields ties
 * the highlighted row to the fields, with showEntry to show a code and writeEntry to store it.
 * Rows are known by the code text in column 0, not by position, because the position changes with
 * the search. Numbers are in PABX form in the book and the file, and in display form on the
 * screen.
 */
#include "client/editors/SysRubDlg.h"

#include "platform/core/DurableFile.h"
#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"
#include "client/editors/RubFile.h"
#include "client/shell/MainFrame.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/EntryFields.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_CSysRubDlg.h"

#include <QGuiApplication>
#include <QBitmap>
#include <QFocusEvent>
#include <QHeaderView>

namespace net {

namespace {

// The wait cursor while a file is read or written.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs its own restore; the destructor gives it
    // on every way out of the function.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

platform::FileDialogRequest rubRequest(bool save, QWidget *parent)
{
    platform::FileDialogRequest request;
    request.save = save;
    request.filter = Loc("Rubrica di sistema (*.rub)|*.rub||");
    request.kind = QStringLiteral("rub");
    request.defaultExtension = QStringLiteral("rub");
    request.overwritePrompt = true;
    request.parent = parent;
    return request;
}

// The fixed width makes text order follow number order, which the range in listed relies on: 7
// gives "007", which sorts before "010".
QString code3(int value)
{
    return QString::asprintf("%03d", value);
}

} // namespace

CSysRubDlg::CSysRubDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CSysRubDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->kind, &QComboBox::activated, this, [this] { OnKindChanged(); });
    connect(m_ui->showAll, &QCheckBox::clicked, this, [this] { OnShowAll(); });

    platform::EntryFields::Member member;
    // A row that does not exist gives an invalid key, which showEntry and writeEntry both take as
    // no entry.
    member.key = [this](int row) {
        const QTreeWidgetItem *item = m_ui->entries->topLevelItem(row);
        return item ? QVariant(item->text(0)) : QVariant();
    };
    member.show = [this](const QVariant &code) { showEntry(code); };
    member.apply = [this](const QVariant &code) { return writeEntry(code); };
    member.name = [](const QVariant &code) { return code.toString(); };
    m_fields =
        std::make_unique<platform::EntryFields>(m_ui->entries, QList<QWidget *>{m_ui->number, m_ui->note}, member);
    // Leaving with entries written keeps the book's own question.
    platform::EntryFields::Texts texts = platform::EntryFields::ItalianTexts();
    texts.discard = QStringLiteral("Sei sicuro di volere uscire senza salvare?");
    // Number and note emptied erase the entry: only on the user's word.
    texts.erase = QStringLiteral("Numero e note della voce %1 sono vuoti: applicandoli la voce %1 viene "
                                 "cancellata. Cancellarla?");
    m_fields->SetTexts(texts);
    m_fields->SetMarkTarget(m_ui->codeGroup);
}

CSysRubDlg::~CSysRubDlg() = default;

QTreeWidget *CSysRubDlg::List() const
{
    return m_ui->entries;
}

bool CSysRubDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);

    QTreeWidget *list = m_ui->entries;
    list->setColumnCount(3);
    list->setHeaderLabels({Loc("Codice"), Loc("Numero"), Loc("Note")});
    // Header item i shows picture i of the strip (16 pixels each).
    QPixmap strip = DialogSupport::Picture(162);
    // Magenta marks the background: its pixels become transparent before the strip is cut into
    // icons.
    strip.setMask(strip.createMaskFromColor(QColor(255, 0, 255)));
    for (int c = 0; c < 3 && !strip.isNull(); ++c)
        list->headerItem()->setIcon(c, QIcon(strip.copy(16 * c, 0, 16, 16)));
    // The viewport may not have its final size yet, so a width of 100 or less gives way to the
    // list's minimum width. A width of 500 gives columns of 100 and 150 and leaves 250.
    const int width = list->viewport()->width() > 100 ? list->viewport()->width() : list->minimumWidth();
    // Two, three and five tenths; the last column takes what is left.
    list->setColumnWidth(0, width * 2 / 10);
    list->setColumnWidth(1, width * 3 / 10);

    controls::KeepCommandText(m_ui->note);
    // Taken after the translation, so that showEntry can bring back the translated caption when no
    // entry is shown.
    m_codeCaption = m_ui->codeGroup->title();

    const bool initialPart = !m_book || m_book->searchInitialPart;
    m_ui->initialPart->setChecked(initialPart);
    m_ui->anywhere->setChecked(!initialPart);
    m_ui->kind->clear();
    // The order of the items matters: OnKindChanged uses the index of the chosen item as the
    // search kind.
    for (const char *kind : {"Indice", "Nome", "Prefisso", "Indici non impostati"})
        m_ui->kind->addItem(Loc(kind));
    m_ui->kind->setCurrentIndex(0);
    // Set by hand, because activated is sent only for a choice made by the user, not for
    // setCurrentIndex.
    m_kind = ByIndex;
    m_ui->showAll->setChecked(!m_book || m_book->showAllNumbers);
    m_ui->number->SetAllowedChars(QStringLiteral("0123456789*#P"));

    // The search controls must have their starting values by now, since FillList reads them
    // through listed.
    showSearchControls();
    FillList();
    // A later refill does not turn the update button on again, because showEntry keeps the edit
    // group disabled for such a login.
    if (DialogSupport::ReadOnlyLogin())
        for (int id : {IDC_UPDATE, IDC_SAVE, IDC_OPEN})
            GetDlgItem(id)->setEnabled(false);
    return true;
}

bool CSysRubDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_FIND: FillList(); return true;
    case IDC_UPDATE: OnUpdate(); return true;
    case IDC_OPEN: OnOpen(); return true;
    case IDC_HELP: DialogSupport::ShowHelp(QStringLiteral("RubricaDiSistema1.html")); return true;
    default: return Dialog::OnCommand(id);
    }
}

void CSysRubDlg::OnKindChanged()
{
    // A new kind only changes the controls; the list is filled again with the find button.
    // OnShowAll refills at once, as its box alone can change which entries are listed.
    m_kind = qMax(0, m_ui->kind->currentIndex());
    showSearchControls();
}

void CSysRubDlg::OnShowAll()
{
    showSearchControls();
    FillList();
}

void CSysRubDlg::showSearchControls()
{
    const int kind = qMax(0, m_ui->kind->currentIndex());
    const char *label = kind == ByIndex ? "Dal" : kind == ByName ? "Testo" : "Prefisso";
    m_ui->fromLabel->setText(Loc(label));
    m_ui->toLabel->setText(Loc("Al"));
    m_ui->fromLabel->setVisible(kind != NotSet);
    m_ui->fromEdit->setVisible(kind != NotSet);
    m_ui->toLabel->setVisible(kind == ByIndex);
    m_ui->toEdit->setVisible(kind == ByIndex);
    m_ui->initialPart->setVisible(kind == ByName);
    m_ui->anywhere->setVisible(kind == ByName);
    // With every entry listed the search has no effect, so there is nothing to find.
    m_ui->findButton->setEnabled(!m_ui->showAll->isChecked());
}

bool CSysRubDlg::listed(const QString &code, const QString &number, const QString &note) const
{
    if (m_ui->showAll->isChecked())
        return true;
    const QString s = m_ui->fromEdit->text();
    switch (m_kind) {
    case ByIndex: {
        // Without a start the range lists nothing; without an end it is the single code of the
        // start.
        if (s.isEmpty())
            return false;
        QString lower = code3(CProgParam::LeadingInt(s));
        const QString to = m_ui->toEdit->text();
        QString upper = to.isEmpty() ? lower : code3(CProgParam::LeadingInt(to));
        // The ends may be typed in either order: 12 and 5 become "012" and "005", are swapped, and
        // list 005 to 012, both included. The comparison is between texts and needs codes of three
        // digits.
        if (lower > upper)
            std::swap(lower, upper);
        return lower <= code && code <= upper;
    }
    case ByName: {
        if (note.size() < s.size())
            return false;
        // Both sides are put in upper case, so the search ignores case.
        const QString n = note.toUpper(), t = s.toUpper();
        return m_ui->initialPart->isChecked() ? n.startsWith(t) : n.contains(t);
    }
    case ByPrefix: return number.size() >= s.size() && number.startsWith(s);
    case NotSet: return number.isEmpty() && note.isEmpty();
    default: return false;
    }
}

// Expects the number in PABX form, as the book and the file records hold it, and shows it decoded;
// writeEntry encodes it again.
void CSysRubDlg::addRow(const QString &code, const QString &number, const QString &note)
{
    auto *row = new QTreeWidgetItem(m_ui->entries);
    row->setText(0, code);
    row->setText(1, CConfigModel::DecodeDialString(number));
    row->setText(2, note);
}

void CSysRubDlg::enableEditGroup(bool enable)
{
    for (int id : {IDC_NUMBER, IDC_NOTE, IDC_UPDATE})
        GetDlgItem(id)->setEnabled(enable);
}

void CSysRubDlg::FillList()
{
    {
        // The inner block ends the refill before listRefilled asks m_fields to select a row again.
        // OnOpen keeps the same order.
        const platform::EntryFields::Refill refill(*m_fields);
        m_ui->entries->clear();
        if (m_book) {
            for (int i = 0; i < m_book->GetCount(); ++i) {
                RubricaEntry entry;
                m_book->GetEntry(i, entry);
                const QString code = entry.number.GetCode();
                const QString number = entry.number.GetValueText();
                const QString note = entry.note.GetValueText();
                if (listed(code, number, note))
                    addRow(code, number, note);
            }
        }
    }
    listRefilled();
}

void CSysRubDlg::listRefilled()
{
    m_fields->Reselect();
    // Typed work stays, listed or not; otherwise the fields show what is highlighted
    // now (nothing: the edit group is disabled).
    if (!m_fields->HoldsTyped())
        m_fields->ShowCurrent();
}

bool CSysRubDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->entries && event->type() == QEvent::FocusIn) {
        // Only Tab and Shift+Tab count, as a mouse click picks its own row. The call is queued so
        // that the list deals with the focus event first; the focus may have moved on by then, so
        // highlightOnKeyboardFocus checks it again.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(
                this, [this] { highlightOnKeyboardFocus(); }, Qt::QueuedConnection);
    }
    return Dialog::eventFilter(watched, event);
}

void CSysRubDlg::highlightOnKeyboardFocus()
{
    QTreeWidget *list = m_ui->entries;
    // Typed fields stay where they are: the list shows its focus without moving them.
    if (!list->hasFocus() || list->topLevelItemCount() == 0 || m_fields->HoldsTyped())
        return;
    // The current row is preferred, so coming back by keyboard does not jump to the top; the first
    // row serves when there is none.
    QTreeWidgetItem *item = list->currentItem() ? list->currentItem() : list->topLevelItem(0);
    if (!item->isSelected())
        list->setCurrentItem(item);
}

// Fills the fields from the list row and not from the book, so the number is already in display
// form. An invalid code or a read-only login empties and disables the fields and puts the group's
// own caption back.
void CSysRubDlg::showEntry(const QVariant &code)
{
    const bool editable = code.isValid() && !DialogSupport::ReadOnlyLogin();
    enableEditGroup(editable);
    QString number, note;
    if (editable) {
        const QList<QTreeWidgetItem *> rows = m_ui->entries->findItems(code.toString(), Qt::MatchExactly, 0);
        if (!rows.isEmpty()) {
            number = rows.first()->text(1);
            note = rows.first()->text(2);
        }
    }
    m_ui->codeGroup->setTitle(editable ? code.toString() : m_codeCaption);
    m_ui->number->setText(number);
    m_ui->note->setText(note);
}

// Returns the code written, or nothing when there is no entry, no book or no right to write. The
// book must be changed before FillList, which builds the rows from it; an entry that no longer
// fits the search then leaves the list, as one given a number does under "Indici non impostati".
std::optional<QVariant> CSysRubDlg::writeEntry(const QVariant &code)
{
    if (!code.isValid() || !m_book || DialogSupport::ReadOnlyLogin())
        return std::nullopt;
    RubricaEntry entry;
    entry.number.SetString(CConfigModel::EncodeDialString(m_ui->number->text()));
    entry.note.SetString(m_ui->note->text());
    m_book->SetEntryByCode(code.toString(), entry);
    m_modified = 1;
    FillList();
    return code;
}

void CSysRubDlg::OnUpdate()
{
    // Written, the book is modified (writeEntry); refused, it is not.
    m_fields->Apply();
}

void CSysRubDlg::OnSave()
{
    // The file holds what the screen shows: fields typed are applied first or left out on the user's word.
    if (m_book && platform::EntryFields::MayRunFileCommand({m_fields.get()}, platform::EntryFields::FileUse::Write))
        SavePhoneBookAs(*m_book, this);
}

// True only when the file was written and noted in the model. A cancelled file dialog returns
// false without a message; an entry too long for its field is reported before the file is touched.
bool SavePhoneBookAs(const CRubricaData &book, QWidget *parent)
{
    const QString path = platform::GetFileName(rubRequest(true, parent));
    if (path.isEmpty())
        return false;
    WaitCursor wait;
    QByteArray bytes;
    if (!RubFile::Build(book, g_fileFormatVersion, g_phoneBookFileHeader, bytes)) {
        CEditorPage::UserMessageText(Loc("Impossibile scrivere il file %1.").arg(path), platform::MB_ICONEXCLAMATION);
        return false;
    }
    // The old file stays whole unless the new one was written completely.
    const platform::Saved saved = platform::WriteFileSafely(path, bytes);
    // The message and the result are looked at separately: a text is shown whenever there is one,
    // but only the result decides whether the book counts as saved.
    if (const QString text = saved.Text(path); !text.isEmpty())
        CEditorPage::UserMessageText(text, platform::MB_ICONEXCLAMATION);
    if (!saved)
        return false;
    theConfigModel().NotePhoneBookFile(book);
    return true;
}

void CSysRubDlg::OnOpen()
{
    if (!m_book || !platform::EntryFields::MayRunFileCommand({m_fields.get()}, platform::EntryFields::FileUse::Replace))
        return;
    const QString path = platform::GetFileName(rubRequest(false, this));
    if (path.isEmpty())
        return;
    WaitCursor wait;
    QByteArray bytes;
    platform::FileError error;
    // The limit is the size of the largest book accepted, 140 + 162 * 1000 = 162140 bytes, so a
    // huge file is not read into memory whole.
    const platform::FileRead read = platform::readRegularFile(
        path, RubFile::kHeaderSize + qint64(RubFile::kRecordSize) * RubFile::kMaxRecords, bytes, &error);
    if (read == platform::FileRead::CannotOpen) {
        CEditorPage::UserMessageText(platform::CannotReadText(path, error), platform::MB_ICONEXCLAMATION);
        return;
    }
    QList<RubFile::Record> records;
    // Damaged is the starting point, so a read result not handled below ends as a refusal. For a
    // file over the limit only the first 140 bytes are parsed: a header alone is valid to Parse,
    // so WrongType there means a foreign header, and with the right header the status stays
    // Damaged.
    RubFile::Status status = RubFile::Status::Damaged;
    if (read == platform::FileRead::NotAFile)
        status = RubFile::Status::WrongType;
    else if (read == platform::FileRead::Ok)
        status = RubFile::Parse(bytes, g_phoneBookFileHeader, records);
    else if (RubFile::Parse(bytes.left(RubFile::kHeaderSize), g_phoneBookFileHeader, records) ==
             RubFile::Status::WrongType)
        status = RubFile::Status::WrongType; // longer than any book: its header says which refusal
    if (status == RubFile::Status::WrongType) {
        CEditorPage::UserMessage(QStringLiteral("Tipo di file errato"), platform::MB_ICONEXCLAMATION);
        return;
    }
    if (status != RubFile::Status::Ok) {
        CEditorPage::UserMessageText(Loc("Il file %1 è danneggiato: la rubrica non è stata modificata.").arg(path),
                                     platform::MB_ICONEXCLAMATION);
        return;
    }
    {
        const platform::EntryFields::Refill refill(*m_fields);
        m_ui->entries->clear();
        // Reached only after the whole file has passed Parse. The rows are added without asking
        // listed, so they show all records of the file whatever the search says; the next FillList
        // applies the search again.
        for (const RubFile::Record &r : records) {
            // The row always shows three digits, "7" as "007", like the codes the range search
            // compares with.
            addRow(code3(CProgParam::LeadingInt(r.code)), r.number, r.note);
            RubricaEntry entry;
            entry.number.SetString(r.number);
            entry.note.SetString(r.note);
            m_book->SetEntryByCode(r.code, entry);
        }
    }
    // Fields still typed were left out on the user's word: the book opened replaces them.
    m_fields->Reselect();
    m_fields->ShowCurrent();
    theConfigModel().NotePhoneBookFile(*m_book);
}

void CSysRubDlg::OnOK()
{
    // Fields typed and not written are asked about: written, dropped, or the book stays.
    if (m_fields->MayLeave())
        Dialog::OnOK();
}

bool CSysRubDlg::MayDropWork()
{
    // Passes on whether entries were written, so that the question can cover them as well as
    // fields still being typed.
    return m_fields->MayDiscard(m_modified != 0);
}

} // namespace net
