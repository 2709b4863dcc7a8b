// The "Download file" dialog: its list of files, the header checks of firmware,
// phrase and LCR files, the conversion of voice files and the start of a job.
#include "client/shell/DownloadDlg.h"

#include "platform/widgets/IconButton.h"
#include "platform/widgets/WaitDlg.h"
#include "platform/widgets/XListCtrl.h"
#include <QListWidget>
#include "client/shell/AudioConverter.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_CDownloadDlg.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

namespace net {

namespace {

const controls::COLORREF kWhite = controls::RGB(255, 255, 255);
const controls::COLORREF kBlue = controls::RGB(0, 0, 255);

// One entry of the add menu. The filter letter picks both the file pattern and the remembered
// folder. Voice entries name their slot outright, since a sound file does not say which message it
// is meant for.
struct Kind {
    int command;
    const char *menuText;
    char filter;
    const char *filterName;
    int slot; // -1: the header decides
};

// Kinds 1 to 10, in menu order.
const Kind kKinds[] = {
    {CDownloadDlg::ID_ADD_FIRMWARE, "&Firmware", 'B', "Firmware", -1},
    {CDownloadDlg::ID_ADD_DISA, "Messaggio &Disa", 'W', "Disa", 2},
    {CDownloadDlg::ID_ADD_MUSIC, "&Musica d'attesa", 'W', "Musica d'attesa", 1},
    {CDownloadDlg::ID_ADD_PHRASES, "&Frasario", 'F', "Frasario", -1},
    {CDownloadDlg::ID_ADD_LCR, "&LCR", 'L', "LCR", -1},
    {32829, "Messaggio risponditore 1", 'W', "Messaggi risponditore", 5},
    {32830, "Messaggio risponditore 2", 'W', "Messaggi risponditore", 6},
    {32831, "Messaggio risponditore 3", 'W', "Messaggi risponditore", 7},
    {32832, "Messaggio risponditore 4", 'W', "Messaggi risponditore", 8},
    {32833, "Messaggio risponditore 5", 'W', "Messaggi risponditore", 9},
};

// Builds the filter as text and pattern pairs separated by bars, with a double bar at the end. LCR
// has no case of its own and takes the default branch.
QString filterOf(char filter, const QString &name)
{
    const QString all = CLocale::Tr(QStringLiteral("Tutti i file"));
    switch (filter) {
    case 'B':
        return QStringLiteral("%1 (*.big)|*.big|%2 (*.*)|*.*||").arg(name, all);
    case 'W':
        return QStringLiteral("%1 (*.Wav; *.Mp3)|*.Wav;*.Mp3|%2 (*.*)|*.*||").arg(name, all);
    case 'F':
        return QStringLiteral("%1 (*.fra;)|*.fra|%2 (*.*)|*.*||").arg(name, all);
    default:
        return QStringLiteral("%1 (*.LCR)|*.lcr|%2 (*.*)|*.*||").arg(name, all);
    }
}

// Each kind of file to download keeps its own folder.
QString folderKind(char filter)
{
    switch (filter) {
    case 'B':
        return QStringLiteral("firmware");
    case 'W':
        return QStringLiteral("voice");
    case 'F':
        return QStringLiteral("phrases");
    default:
        return QStringLiteral("lcr");
    }
}

} // namespace

CDownloadDlg::CDownloadDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CDownloadDlg>())
{
    m_ui->setupUi(this);
    // Minus one means that a slot has no file; zero would point at the first row of the list.
    m_slotRow.fill(-1);
}

CDownloadDlg::~CDownloadDlg()
{
    // Gives the normal cursor back if the dialog is destroyed during a job; when not busy this
    // does nothing.
    setBusy(false);
}

CXListCtrl *CDownloadDlg::FileList() const
{
    return m_ui->fileList;
}

QString CDownloadDlg::StatusText() const
{
    return m_ui->status->text();
}

// The position in this table is the slot number, so the order must match the slots in kKinds and
// the firmware test on slot 0 in OnDownload. A number out of range gives a null string.
QString CDownloadDlg::SlotTypeName(int slot)
{
    static const char *const names[kSlots] = {"Firmware",
                                              "Musica d'attesa",
                                              "Disa",
                                              "Frasario",
                                              "LCR",
                                              "Accoglienza giorno/aperto",
                                              "Attesa giorno/aperto",
                                              "Accoglienza notte/pausa",
                                              "Attesa notte/pausa",
                                              "Messaggio sgancio"};
    return slot >= 0 && slot < kSlots ? QString::fromUtf8(names[slot]) : QString();
}

// Finds the slot from the text shown in the type column, which is the only place a row keeps its
// type. The translated names must therefore stay distinct: two that translate alike would both
// lead to the lower slot. An unknown text gives -1.
int CDownloadDlg::SlotOfType(const QString &translatedType) const
{
    for (int s = 0; s < kSlots; ++s) {
        if (CLocale::Tr(SlotTypeName(s)) == translatedType)
            return s;
    }
    return -1;
}

bool CDownloadDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    setWindowTitle(QStringLiteral("Veldmark2Net - %1").arg(CLocale::Tr(QStringLiteral("Download file"))));
    m_ui->banner->setPixmap(platform::LoadBitmapResource(497));

    m_menu = new QMenu(this);
    for (const Kind &k : kKinds) {
        // Slots 5 to 9 are the answering machine's messages and are offered only when that machine
        // is present.
        const bool answering = k.slot >= 5;
        if (answering && !g_answeringMachinePresent)
            continue;
        QAction *a = m_menu->addAction(QString::fromUtf8(k.menuText));
        a->setData(k.command);
    }
    auto *add = static_cast<CIconButton *>(m_ui->addFile);
    add->SetIcon(platform::LoadIconResource(368).pixmap(24, 24));
    add->OffsetColor(0, 30);
    add->SetMenu(m_menu, this, 1, platform::LoadBitmapResource(400));
    // Menu choices take the same road as the dialog's other commands, with the id stored in each
    // action's data.
    connect(add, &CIconButton::MenuCommand, this, [this](int id) { OnCommand(id); });

    // From here on the server's messages come to this dialog.
    theServerLink().SetReceiver(this);
    m_ui->fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->fileList->setMouseTracking(true);
    // The filter lets eventFilter see the Delete key before the list does.
    m_ui->fileList->installEventFilter(this);
    setupFileList();
    m_busy = false;
    return true;
}

void CDownloadDlg::setupFileList()
{
    CXListCtrl *list = m_ui->fileList;
    // Before the first show the layout has not sized the list yet.
    const int w = qMax(list->width(), list->minimumWidth()) - 2;
    // The last column takes what the others leave. A list 642 wide gives w = 640 and columns of
    // 200, 180 and 160, so the fourth gets 640 - 540 - 2 = 98.
    const int widths[3] = {w * 20 / 64, w * 18 / 64, w * 16 / 64};
    list->setColumnCount(4);
    list->setHeaderLabels({CLocale::Tr(QStringLiteral("Nome file")), CLocale::Tr(QStringLiteral("Tipo")),
                           CLocale::Tr(QStringLiteral("Versione")), CLocale::Tr(QStringLiteral("Dimensione"))});
    // Magenta is the picture's transparent colour.
    QPixmap picture = platform::LoadBitmapResource(367);
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
    const QIcon header(picture);
    for (int c = 0; c < 4; ++c) {
        list->headerItem()->setIcon(c, header);
        list->headerItem()->setTextAlignment(c, c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < 3; ++c)
        list->setColumnWidth(c, widths[c]);
    list->setColumnWidth(3, w - widths[0] - widths[1] - widths[2] - 2);
}

void CDownloadDlg::message(const QString &italian, unsigned flags)
{
    platform::MessageBox(CLocale::Tr(italian), CLocale::Tr(QStringLiteral("Download")), flags);
}

void CDownloadDlg::setStatus(const QString &italian)
{
    m_ui->status->setText(CLocale::Tr(italian));
}

void CDownloadDlg::setFileStatus(const QString &italianType)
{
    m_ui->status->setText(QStringLiteral("%1 %2").arg(CLocale::Tr(italianType), CLocale::Tr(QStringLiteral("Download"))));
}

void CDownloadDlg::setBusy(bool on)
{
    // Override cursors stack in Qt, so each one set needs exactly one restore. Ignoring a repeated
    // state keeps the two balanced however often this is called.
    if (on == m_busy)
        return;
    m_busy = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Locks adding, starting and cancelling together. The list itself stays enabled; its Delete key is
// held back by the state test in eventFilter instead.
void CDownloadDlg::buttonsEnabled(bool on)
{
    for (int id : {int(IDC_ADD_FILE), int(IDC_DOWNLOAD), int(platform::IDCANCEL)}) {
        if (QWidget *w = GetDlgItem(id))
            w->setEnabled(on);
    }
}

bool CDownloadDlg::OnCommand(int id)
{
    if (id == IDC_HELP) {
        CUtility::ShowHelp(QStringLiteral("DownloadFile.html"));
        return true;
    }
    if (id == IDC_DOWNLOAD) {
        OnDownload();
        return true;
    }
    if (id == IDC_ADD_FILE)
        return true; // the button opens its menu itself
    // Kinds are numbered from 1, the table from 0. Command 32831 is found at index 7, so it is
    // added as kind 8, whose slot is 7. An empty path adds nothing, yet the command still counts
    // as handled.
    for (int k = 0; k < 10; ++k) {
        if (kKinds[k].command != id)
            continue;
        platform::FileDialogRequest request;
        request.filter = filterOf(kKinds[k].filter, CLocale::Tr(QString::fromUtf8(kKinds[k].filterName)));
        request.kind = folderKind(kKinds[k].filter);
        request.parent = this;
        const QString path = platform::GetFileName(request);
        if (!path.isEmpty())
            AddFileOfKind(k + 1, path);
        return true;
    }
    return false;
}

// Adds a file by one of two roads and returns true once it has a row. Firmware, phrases and LCR
// are recognised by their header and listed as they are; voice files are converted first and the
// converted file is listed. Refused outside Idle, because a running job refers to rows by number.
bool CDownloadDlg::AddFileOfKind(int kind, const QString &path)
{
    if (kind < 1 || kind > 10 || m_state != Idle)
        return false;
    const Kind &k = kKinds[kind - 1];
    // A file that cannot be opened or read, or holds nothing, is no wrong type: the
    // system says why. Its first bytes are read as the type checks will read them.
    {
        QByteArray first;
        platform::FileError error;
        const platform::FileRead read = platform::readRegularFile(path, kHeaderBytes - 1, first, &error);
        QString why;
        // Only a failed open and an empty file are told here; other read results pass on to the
        // type check or the converter.
        if (read == platform::FileRead::CannotOpen)
            why = platform::CannotReadText(path, error);
        else if (read == platform::FileRead::Ok && first.isEmpty())
            why = CLocale::Tr(QStringLiteral("Il file %1 è vuoto.")).arg(QDir::toNativeSeparators(path));
        if (!why.isEmpty()) {
            platform::MessageBox(why, CLocale::Tr(QStringLiteral("Download")), platform::MB_ICONEXCLAMATION);
            return false;
        }
    }
    // The header alone decides the type, not the menu entry: an LCR file picked through the
    // firmware entry is listed as LCR.
    if (k.slot < 0) {
        if (!CheckFileType(path)) {
            message(QStringLiteral("Tipo di file errato"), platform::MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    const QString type = CLocale::Tr(SlotTypeName(k.slot));
    CWaitDlg wait;
    wait.SetTitles(CLocale::Tr(QStringLiteral("Attendere")), CLocale::Tr(QStringLiteral("Conversione file in corso")));
    wait.Create(this);
    // The type goes along because a row of the same type is about to be replaced and so does not
    // block its own path.
    const QString output = VoiceOutputPath(path, type);
    CAudioConverter converter;
    // Answering machine messages get a limit argument of 30, music and Disa one of 15.
    const int seconds = k.slot >= 5 ? 30 : 15;
    const int result = converter.Convert(path, output, seconds);
    // The wait window goes first, so that it does not stand beside the messages that may follow.
    wait.DestroyWindow();
    // A voice file that could not be written is no wrong type: the system says why.
    if (!converter.WriteError().isEmpty())
        platform::MessageBox(converter.WriteError(), CLocale::Tr(QStringLiteral("Download")),
                             platform::MB_ICONEXCLAMATION);
    // Leaves before the wrong type message, which would be untrue for a failed write.
    if (result == CAudioConverter::CannotWrite)
        return false;
    if (result != CAudioConverter::Ok) {
        message(QStringLiteral("Tipo di file errato"), platform::MB_ICONEXCLAMATION);
        return false;
    }
    // The row holds the converted file's path, not the source's. Version and size stay empty, as
    // they are filled only from a header check.
    AddFileRow(output, type, QString(), QString());
    return true;
}

// Chooses the path in the tools folder for a converted voice file. If the Disa row already holds
// ciao.bin and the music comes from another ciao.wav, the first try is taken and the result is
// "ciao (2).bin". Adding a Disa file again gives ciao.bin once more, since its own row is skipped.
// The loop ends because the list has a finite number of rows.
QString CDownloadDlg::VoiceOutputPath(const QString &source, const QString &type) const
{
    const QString folder = CUtility::GetToolsFolder();
    const QString base = QFileInfo(source).completeBaseName();
    // Two messages made from files of the same name must not share one output file:
    // a path another row already holds gets a number.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".bin") : QStringLiteral("%1 (%2).bin").arg(base).arg(n);
        const QString path = QDir(folder).filePath(name);
        bool taken = false;
        for (int row = 0; row < m_ui->fileList->topLevelItemCount(); ++row) {
            if (m_ui->fileList->GetItemText(row, ColType) != type && m_ui->fileList->GetItemText(row, ColName) == path)
                taken = true;
        }
        if (!taken)
            return path;
    }
}

// Recognises a file by the maker's text at its start and a type mark at a fixed offset, then adds
// its row. Returns false without a message; AddFileOfKind tells the user.
bool CDownloadDlg::CheckFileType(const QString &path)
{
    QFile file;
    if (platform::openRegularFile(path, kMaxFileBytes, file) != platform::FileRead::Ok)
        return false;
    const QByteArray header = file.read(kHeaderBytes);
    const qint64 size = file.size();
    file.close();
    if (header.isEmpty())
        return false;
    // The length test makes a short header a plain mismatch: the mark "4850 v" at 38 needs at
    // least 44 bytes.
    auto at = [&](int offset, const char *text) {
        const QByteArray t(text);
        return header.size() >= offset + t.size() && header.mid(offset, t.size()) == t;
    };
    // The maker's text, compared as text up to the header's first NUL.
    const QByteArray maker = header.left(header.indexOf('\0') < 0 ? header.size() : header.indexOf('\0'));
    if (!maker.startsWith("VELTO SpA"))
        return false;
    QString type;
    QString version;
    // The firmware mark fills bytes 38 to 43 and the version is the five bytes right after it, so
    // "4850 v01.23" gives "01.23".
    if (at(38, "4850 v")) {
        type = QStringLiteral("Firmware");
        version = QString::fromLatin1(header.mid(44, 5));
    } else if (at(36, "4850 F")) {
        // The phrase mark starts two bytes earlier and ends at byte 41, but its version is still
        // read from 44. LCR files below get no version.
        type = QStringLiteral("Frasario");
        version = QString::fromLatin1(header.mid(44, 5));
    } else if (at(36, "4850 LCR")) {
        type = QStringLiteral("LCR");
    } else {
        return false;
    }
    AddFileRow(path, CLocale::Tr(type), version, CLocale::Tr(QStringLiteral("%1 byte")).arg(size));
    return true;
}

// Keeps one row for each type: a second file of a type overwrites the texts of the first.
// OnDownload relies on this, as it can note only one row for each slot.
void CDownloadDlg::AddFileRow(const QString &path, const QString &type, const QString &version, const QString &size)
{
    CXListCtrl *list = m_ui->fileList;
    int row = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        if (list->GetItemText(r, ColType) == type)
            row = r;
    }
    // Painting is held until all the cells are set, so no half-filled row is shown.
    list->setUpdatesEnabled(false);
    if (row < 0) {
        row = list->topLevelItemCount();
        // The index equals the row count, so the new row goes at the end.
        list->InsertItemColours(row, path, kWhite, kBlue);
    }
    const QString texts[4] = {path, type, version, size};
    for (int c = 0; c < 4; ++c) {
        list->SetItemText(row, c, texts[c], kWhite, kBlue);
        list->SetItemToolTipText(row, c, texts[c]);
    }
    list->setUpdatesEnabled(true);
}

bool CDownloadDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The list's Delete key removes the first selected row.
    if (watched == m_ui->fileList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Deleting is allowed only in Idle. During a job m_slotRow holds row numbers, and removing
        // row 0 would make a slot noted at row 2 point at a different file. The key is consumed
        // even when nothing is deleted.
        const QList<QTreeWidgetItem *> selected = m_ui->fileList->selectedItems();
        if (m_state == Idle && !selected.isEmpty())
            m_ui->fileList->DeleteItem(m_ui->fileList->indexOfTopLevelItem(selected.first()));
        return true;
    }
    return Dialog::eventFilter(watched, event);
}

// Maps the listed files to their slots, asks for consent when firmware is among them, then locks
// the dialog and sends the reservation that starts the job. Does nothing while a job is running.
void CDownloadDlg::OnDownload()
{
    if (m_state != Idle)
        return;
    // Forgets the rows of an earlier start, which may have been deleted or moved since.
    m_slotRow.fill(-1);
    int count = 0;
    for (int r = 0; r < m_ui->fileList->topLevelItemCount(); ++r) {
        const int slot = SlotOfType(m_ui->fileList->GetItemText(r, ColType));
        if (slot >= 0) {
            // With LCR in row 0 and firmware in row 1, slot 4 gets 0, slot 0 gets 1, and the count
            // is 2.
            m_slotRow[size_t(slot)] = r;
            ++count;
        }
    }
    if (count == 0) {
        message(QStringLiteral("E' necessario selezionare un file prima di avviare il download!"),
                platform::MB_ICONEXCLAMATION);
        return;
    }
    // Slot 0 is the firmware. Declining returns before the state, buttons or cursor have changed,
    // so the user can simply start again.
    if (m_slotRow[0] != -1) {
        const int answer = platform::MessageBox(
            CLocale::Tr(QStringLiteral(
                "ATTENZIONE: Durante la procedura di aggiornamento firmware è necessario evitare accidentali mancanze di "
                "alimentazione o connessioni instabili che potrebbero causare il danneggiamento della scheda. Si consiglia "
                "quindi di utilizzare un computer alimentato da rete elettrica (soprattutto nel caso di computer portatili "
                "alimentati a batteria).")),
            CLocale::Tr(QStringLiteral("Download")), platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION);
        if (answer != platform::IDOK)
            return;
    }
    setStatus(QStringLiteral("Preparazione al download in corso"));
    buttonsEnabled(false);
    CServerLink &link = theServerLink();
    // Replies left from earlier exchanges are dropped, so none can be taken for the answer to the
    // reservation.
    link.ClearReplyQueue();
    m_failed = false;
    m_retries = 0;
    // The state leaves Idle before the request goes out; from here a second start, a new file and
    // a deletion are all refused.
    m_state = Reserving;
    m_lastRequest.clear();
    setBusy(true);
    sendReservation();
    // The timer is set to 60 seconds, counted from after the reservation has been sent.
    SetTimer(kTimer, 60000);
}

} // namespace net
