/*
 * Copies a queue of files one after another, in blocks that each wait for an answer. Direction and
 * names are set first; the opening dialog takes over the server link's receiver and starts the
 * first file. From then on the server's messages and a timer move the state: an answer brings out
 * the next block, an incoming block is written and acknowledged. fileDone() and fail() both lead
 * back to startNextFile(), and an empty queue ends the run, gives the receiver back and closes the
 * dialog.
 */
#include "client/tariffs/CopiaDlg.h"

#include "platform/core/DurableFile.h"
#include "client/link/ServerLink.h"
#include "client/tariffs/TariffMessages.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CCopiaDlg.h"

#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace net {

namespace {

constexpr char kOpData = 0;
constexpr char kOpRead = 1;

int countOf(const ServerMessage &m)
{
    return qFromLittleEndian<qint32>(m.payload.data() + CCopiaDlg::kCountOffset);
}

} // namespace

CCopiaDlg::CCopiaDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CCopiaDlg>())
{
    m_ui->setupUi(this);
    m_block = QByteArray(kBlockSize, '\0');
}

CCopiaDlg::~CCopiaDlg()
{
    closeFiles();
    // finish() gives the receiver back itself. This covers a dialog destroyed midway, and leaves
    // alone a receiver that another object has set since.
    if (!m_finished && theServerLink().GetReceiver() == this)
        theServerLink().SetReceiver(m_previousReceiver);
}

int CCopiaDlg::SetDirection(quint8 direction)
{
    if (direction != Send && direction != Receive)
        return 0;
    m_direction = direction;
    return 1;
}

int CCopiaDlg::AddFile(const QString &name)
{
    if (name.isEmpty())
        return 0;
    m_files.append(name);
    return 1;
}

QString CCopiaDlg::ReceivedPath(const QString &name)
{
    // Only the last part of the name: a received file stays in the TmpFile folder.
    QString base = name;
    // "C:\dati\a.txt" ends as "a.txt"; a name that ends in a separator leaves an empty part and is
    // refused.
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return CUtility::GetTmpFileFolder() + base;
}

bool CCopiaDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    CServerLink &link = theServerLink();
    m_previousReceiver = link.GetReceiver();
    link.SetReceiver(this);
    // A record queued before this dialog took over would otherwise be popped as the answer to its
    // first block.
    link.ClearReplyQueue();
    if (m_files.isEmpty() || m_direction == Unset) {
        fail(Failure::NoFiles, Loc("nessun file da trasferire"), true);
        return true;
    }
    startNextFile();
    return true;
}

void CCopiaDlg::startNextFile()
{
    closeFiles();
    m_state = Idle;
    if (m_files.isEmpty()) {
        finish();
        return;
    }
    m_current = m_files.takeFirst();
    m_bytes = 0;
    m_size = 0;
    if (m_direction == Send) {
        // Said before a block goes: the server would refuse it only at its end.
        const QFileInfo info(m_current);
        // The limit is 254 * 1024 = 260096 bytes, and a file of just that size passes. A path that
        // is no file goes on to startSend(), which cannot open it.
        if (info.isFile() && info.size() > kMaxSend) {
            fail(Failure::Refused,
                 TariffMessages::Format("il file %1 è troppo grande: il server accetta file fino a %2 KB",
                                        {info.fileName(), QString::number(kMaxSend / 1024)}),
                 false);
            // fail() calls startNextFile() again, so when it returns another file may be under way
            // or the dialog ended: nothing here may touch the transfer after it.
            return;
        }
        if (!startSend(m_current))
            fail(Failure::LocalFile, TariffMessages::Format("impossibile leggere il file %1", {m_current}), false);
    } else {
        startReceive(m_current);
    }
}

bool CCopiaDlg::startSend(const QString &path)
{
    m_readFile.setFileName(path);
    const QByteArray name = platform::toCp1252(QFileInfo(path).fileName());
    // The name field takes bytes 2 to 131, so 129 bytes of name still leave a closing zero.
    if (name.isEmpty() || name.size() >= kNameSize || !m_readFile.open(QIODevice::ReadOnly))
        return false;
    m_size = m_readFile.size();
    m_resends = 0;
    m_state = Sending;
    m_sequence = 1;
    m_block.fill('\0');
    // Written once per file: fillNextBlock() changes bytes 0 and 1 and those from the count on, so
    // each block still carries the name.
    std::memcpy(m_block.data() + 2, name.constData(), size_t(name.size()));
    m_ui->fileText->setText(TariffMessages::Format("Invio al server: %1", {QFileInfo(path).fileName()}));
    // On a read error fillNextBlock() has already called fail(), so true is returned all the same;
    // false would make startNextFile() report a second failure.
    if (fillNextBlock(true))
        sendBlock();
    return true;
}

// 2500 bytes go out as blocks 1 to 4 with counts 1024, 1024, 452 and 0, the last one setting
// FinalBlockSent. At the size limit the data takes numbers 1 to 254 and the empty block 255, so
// the sequence byte does not wrap.
bool CCopiaDlg::fillNextBlock(bool first)
{
    char *b = m_block.data();
    b[0] = kOpData;
    b[1] = char(m_sequence++);
    const qint64 got = m_readFile.read(b + kDataOffset, kMaxData);
    if (got < 0) {
        fail(Failure::LocalFile, TariffMessages::Format("impossibile leggere il file %1", {m_current}), false);
        return false;
    }
    std::memset(b + kDataOffset + got, 0, size_t(kMaxData - got));
    qToLittleEndian<qint32>(qint32(got), b + kCountOffset);
    m_bytes += got;
    // The first block goes out even when the file is empty; a later empty block ends it.
    if (got == 0 && !first)
        m_state = FinalBlockSent;
    return true;
}

void CCopiaDlg::sendBlock()
{
    theServerLink().SendData(m_block.constData(), kBlockSize, MSG_FILE_TRANSFER);
    SetTimer(kTimer, kWaitMs);
    showProgress();
}

void CCopiaDlg::startReceive(const QString &name)
{
    // 0 stands for no block written yet; onBlock() takes a block with the number held here for a
    // repeat.
    m_sequence = 0;
    m_resends = 0;
    m_state = Receiving;
    const QByteArray bytes = platform::toCp1252(name);
    if (bytes.size() >= kNameSize || ReceivedPath(name).isEmpty()) {
        fail(Failure::LocalFile, TariffMessages::Format("impossibile scrivere il file %1", {name}), false);
        return;
    }
    m_block.fill('\0');
    m_block[0] = kOpRead;
    std::memcpy(m_block.data() + 2, bytes.constData(), size_t(bytes.size()));
    m_ui->fileText->setText(TariffMessages::Format("Ricezione dal server: %1", {name}));
    m_ui->progress->setRange(0, 0);
    sendBlock();
}

void CCopiaDlg::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    Q_UNUSED(wparam);
    Q_UNUSED(lparam);
    if (message == WM_SERVER_CLOSED) {
        if (!m_finished)
            fail(Failure::Disconnected, Loc("la connessione con il server è stata chiusa"), true);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    // One record comes with each notice: take it, whatever it is, so the queue
    // never holds a record whose notice is gone.
    QByteArray record(ServerMessage::kRecordSize, '\0');
    if (!theServerLink().PopReplyMessage(record.data()))
        return;
    const ServerMessage m = ServerMessage::Decode(record.constData());
    if (m.type != MSG_FILE_TRANSFER || m.DataLength() == 0 || m_finished)
        return;
    if (m_state == Sending || m_state == FinalBlockSent)
        onAnswer(m);
    else if (m_state == Receiving)
        onBlock(m);
}

void CCopiaDlg::onAnswer(const ServerMessage &m)
{
    if (m.DataLength() < 2 || m.payload[0] != kOpData)
        return;
    KillTimer(kTimer);
    const bool accepted = m.payload[1] == 1;
    if (!accepted) {
        fail(Failure::Refused, TariffMessages::Format("il server non può scrivere il file %1", {QFileInfo(m_current).fileName()}),
             false);
        return;
    }
    if (m_state == FinalBlockSent) {
        fileDone();
        return;
    }
    m_resends = 0;
    if (fillNextBlock(false))
        sendBlock();
}

void CCopiaDlg::onBlock(const ServerMessage &m)
{
    const char op = m.payload[0];
    if (op == kOpRead) {
        if (m.payload[1] != 0)
            return;
        KillTimer(kTimer);
        // Without a detail the closing warning gets no line for this file, but m_failure still
        // makes the dialog end with IDABORT.
        fail(Failure::NotOnServer, QString(), false);
        return;
    }
    if (op != kOpData || m.DataLength() < kDataOffset)
        return; // no data block
    KillTimer(kTimer);
    const int count = countOf(m);
    // In a message of 636 bytes a count of 500 just fits (136 + 500) and 501 is refused, before
    // the data is used.
    if (count < 0 || count > kMaxData || kDataOffset + count > m.DataLength()) {
        fail(Failure::BadReply, Loc("il server ha risposto in modo non valido"), false);
        return;
    }
    const quint8 sequence = quint8(m.payload[1]);
    if (sequence == m_sequence) { // a block written already
        acknowledge();
        return;
    }
    // Opened at the first new block, so a name the server does not have creates no file here. An
    // empty file arrives as a first block of count 0 and is committed below.
    if (!m_writeFile) {
        m_writeFile = std::make_unique<platform::SafeFile>(ReceivedPath(m_current));
        if (!m_writeFile->Open()) {
            char refusal[2] = {kOpData, 0};
            theServerLink().SendData(refusal, 2, MSG_FILE_TRANSFER);
            fail(Failure::LocalFile, cannotWrite(m_writeFile->Reason()), true);
            return;
        }
    }
    if (count == 0) {
        acknowledge();
        // acknowledge() has just started the timer again, and no further block is due.
        KillTimer(kTimer);
        // A file whose folder could not be synced is there all the same.
        if (const platform::Saved saved = m_writeFile->Commit(); !saved) {
            m_writeFile.reset();
            fail(Failure::LocalFile, cannotWrite(saved.Reason()), false);
            return;
        }
        m_writeFile.reset();
        fileDone();
        return;
    }
    if (m_bytes + count > kMaxReceive || !m_writeFile->Write(m.payload.data() + kDataOffset, count)) {
        fail(Failure::LocalFile, cannotWrite(m_writeFile->Reason()), false);
        return;
    }
    m_bytes += count;
    m_sequence = sequence;
    acknowledge();
}

QString CCopiaDlg::cannotWrite(const QString &reason) const
{
    return TariffMessages::Format("impossibile scrivere il file %1", {ReceivedPath(m_current)}) + QStringLiteral(": ")
        + reason;
}

void CCopiaDlg::acknowledge()
{
    const char ack[2] = {kOpData, 1};
    theServerLink().SendData(ack, 2, MSG_FILE_TRANSFER);
    SetTimer(kTimer, kWaitMs);
    showProgress();
}

void CCopiaDlg::fileDone()
{
    m_copied.append(m_current);
    startNextFile();
}

// A block goes out at 0, 6, 12 and 18 seconds and is given up at 24. A receive has no resend: one
// silent wait ends the run.
void CCopiaDlg::OnTimer(int id)
{
    if (id != kTimer)
        return;
    if (m_state == Sending || m_state == FinalBlockSent) {
        if (m_resends < kMaxResends) {
            ++m_resends;
            sendBlock();
            return;
        }
        KillTimer(kTimer);
        // Idle and closed before the message box opens: a late answer that arrives meanwhile finds
        // no state to act on.
        m_state = Idle;
        closeFiles();
        platform::MessageBox(Loc("Si sono verificati troppi errori di ritrasmissione, il download non "
                                                "è riuscito correttamente!"),
                             Loc("Download"), platform::MB_OK | platform::MB_ICONSTOP);
        m_failure = Failure::Silent;
        m_files.clear();
        finish();
        return;
    }
    KillTimer(kTimer);
    if (m_state == Receiving)
        fail(Failure::Silent, Loc("il server non risponde"), true);
}

// The base class is not called, so the dialog stays open. In a receive this has no effect, since
// OnTimer() reads m_resends only while sending.
void CCopiaDlg::OnCancel()
{
    // Cancel does not stop a copy: it gives the current block its resends again.
    m_resends = 0;
}

void CCopiaDlg::fail(Failure why, const QString &detail, bool stop)
{
    KillTimer(kTimer);
    m_state = Idle;
    closeFiles();
    // A later success does not clear this, so one failed file makes the whole run end with
    // IDABORT.
    m_failure = why;
    if (!detail.isEmpty())
        m_problems.append(detail);
    if (stop)
        m_files.clear();
    startNextFile();
}

void CCopiaDlg::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    KillTimer(kTimer);
    // Given back before the warning, so messages that come while it is open reach the previous
    // receiver.
    theServerLink().SetReceiver(m_previousReceiver);
    if (!m_problems.isEmpty()) {
        const QString text = QStringLiteral("%1: %2").arg(Loc("Errore in fase di copia dei file"),
                                                           m_problems.join(QStringLiteral("; ")));
        TariffMessages::WarnText(text);
    }
    EndDialog(m_failure == Failure::None ? platform::IDOK : platform::IDABORT);
}

void CCopiaDlg::closeFiles()
{
    if (m_readFile.isOpen())
        m_readFile.close();
    if (m_writeFile) {
        m_writeFile.reset();
    }
}

void CCopiaDlg::showProgress()
{
    m_ui->bytesText->setText(TariffMessages::Format("%1 byte", {QString::number(m_bytes)}));
    if (m_direction == Send && m_size > 0) {
        m_ui->progress->setRange(0, 100);
        // 2048 of 2500 bytes show 81. Blocks are counted when filled, so 100 is reached before the
        // server has accepted the last data.
        m_ui->progress->setValue(int(m_bytes * 100 / m_size));
    }
}

} // namespace net
