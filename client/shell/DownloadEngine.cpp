// The download engine of the "Download file" dialog: a state machine driven by the
// server link's records (WM_SERVER_MESSAGE) and by timer 4.
#include "platform/widgets/XListCtrl.h"
#include "client/shell/DownloadDlg.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "settings/CfgIniFile.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"

#include <QListWidget> // before the list's QPointer is used

namespace net {

namespace {

const QByteArray kEnterConsole = "\ratd debug\r";
const QByteArray kGetAddr = "\rgetaddr\r";
const QByteArray kQuit = "\rq\r";
const QByteArray kFirmwareCommand = "c\r";
const char *const kRetransmission =
    "Si sono verificati troppi errori di ritrasmissione, il download non è riuscito correttamente!";
// Used in two places: when the getaddr reply lacks a required key, and when a chosen file's slot
// has no address to send it to.
const char *const kAddressError = "Errore in fase di lettura indirizzi di Download!";

// getaddr keys of slots 1-9 (slot 0, the firmware, has none).
const char *const kSlotKeys[CDownloadDlg::kSlots] = {nullptr,     "MusicPC",   "DisaPC",    "Frasi",    "LCR",
                                                     "RispoMsg1", "RispoMsg2", "RispoMsg3", "RispoMsg4", "RispoMsg5"};

} // namespace

const QByteArray &PromptMatcher::Prompt()
{
    static const QByteArray prompt = "4850>";
    return prompt;
}

// pos is the number of prompt characters matched so far and stays valid between calls, so "48" in
// one record and "50>" in the next still complete the prompt on the '>'.
bool PromptMatcher::Feed(char c)
{
    const QByteArray &p = Prompt();
    if (c == p.at(pos)) {
        if (++pos == p.size()) {
            pos = 0;
            return true;
        }
        return false;
    }
    pos = 0;
    return false;
}

// True comes on the 24th matching character, the last wildcard of EC, without waiting for a line
// end. The wildcards take any byte, so the values themselves are not checked as hex digits.
bool RestartLineMatcher::Feed(char c)
{
    // C R C = ???? ' ' E F = ???? ' ' E C = ????; '?' is any character.
    static const char pattern[] = "CRC=???? EF=???? EC=????";
    // sizeof counts the terminating NUL, which is not part of the line: 25 - 1 = 24.
    static const int length = int(sizeof pattern) - 1;
    const char expected = pattern[pos];
    if (expected == '?' || c == expected) {
        if (++pos == length) {
            pos = 0;
            return true;
        }
        return false;
    }
    pos = 0;
    return false;
}

// Each line is scanned for the first known key. A slot whose key is absent keeps the address it
// had before the call, even when the result is true. With "MusicPC=0x0A0000" slot 1 becomes
// "0x0A0000".
bool CDownloadDlg::ParseAddressReply(const QByteArray &reply, std::array<QString, kSlots> &addresses,
                                     qint64 *musicMinusDisa)
{
    static const char *const keys[] = {"FwVer",     "Frasi",     "MusicPC",   "DisaPC",    "LCR",
                                       "RispoMsg1", "RispoMsg2", "RispoMsg3", "RispoMsg4", "RispoMsg5"};
    // Parallel to keys: keySlot[k] is the slot of keys[k]. The -1 of FwVer is never used as an
    // index, because key 0 is dealt with before any address is stored.
    static const int keySlot[] = {-1, 3, 1, 2, 4, 5, 6, 7, 8, 9};
    bool found[10] = {};
    // Lines end at CR; text after the last CR is not parsed.
    const qsizetype lastCr = reply.lastIndexOf('\r');
    const QList<QByteArray> lines = lastCr < 0 ? QList<QByteArray>() : reply.left(lastCr).split('\r');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QByteArray token;
        for (qsizetype i = 0; i < line.size(); ++i) {
            token.append(line.at(i));
            int key = -1;
            bool partial = false;
            for (int k = 0; k < 10; ++k) {
                const QByteArray name(keys[k]);
                // The first key that starts with the token settles the test. "F" stops at FwVer
                // though Frasi fits as well, which does no more than mark it partial; with "Fr"
                // only Frasi is left.
                if (name.startsWith(token)) {
                    if (name == token)
                        key = k;
                    else
                        partial = true;
                    break;
                }
            }
            if (key < 0) {
                // Dropping a token that starts no key lets a key be found after other characters,
                // such as a line feed left at the start of a line by a CR LF ending.
                if (!partial)
                    token.clear();
                continue;
            }
            const bool equals = i + 1 < line.size() && line.at(i + 1) == '=';
            // FwVer counts only when '=' follows, otherwise the scan goes on in the same line. Its
            // value is not stored: it only shows that the reply is complete.
            if (key == 0) {
                if (equals) {
                    found[0] = true;
                    break;
                }
                token.clear();
                continue;
            }
            found[key] = true;
            if (equals) {
                const QByteArray value = line.mid(i + 2);
                // Skips the value's first two characters and keeps the next six, so text after the
                // address is cut off: "0x0A0000 xyz" gives "0x0A0000".
                addresses[size_t(keySlot[key])] = QStringLiteral("0x") + QString::fromLatin1(value.mid(2, 6));
            }
            break;
        }
    }
    // The first five keys are required. The RispoMsg keys may be missing; sendXmodemCommand
    // refuses a message slot whose address is still empty.
    if (!(found[0] && found[1] && found[2] && found[3] && found[4]))
        return false;
    auto number = [&](int slot) {
        bool ok = false;
        const qint64 n = addresses[size_t(slot)].mid(2).toLongLong(&ok, 16);
        return ok ? n : 0;
    };
    const qint64 music = number(1);
    const qint64 disa = number(2);
    // With MusicPC at 0x0A0000 and DisaPC at 0x080000 the result is 0x20000, 131072 bytes. Zero
    // tells afterAddresses to leave the stored voiceAreaSize alone.
    if (musicMinusDisa)
        *musicMinusDisa = music > disa ? music - disa : 0;
    return true;
}

// Keeps a copy of the bytes for resendLast, which serves both a NAK and a time-out. Only the
// latest request is kept, so each command or packet must be answered before the next one goes
// through here.
void CDownloadDlg::sendRaw(const QByteArray &bytes)
{
    m_lastRequest = bytes;
    theServerLink().SendData(bytes.constData(), int(bytes.size()), MSG_PABX_RAW);
}

// An empty m_lastRequest means there is nothing to repeat. Neither the timer nor m_retries is
// touched: the callers count the attempts.
void CDownloadDlg::resendLast()
{
    if (!m_lastRequest.isEmpty())
        theServerLink().SendData(m_lastRequest.constData(), int(m_lastRequest.size()), MSG_PABX_RAW);
}

bool CDownloadDlg::sendReservation()
{
    return theServerLink().SendData(nullptr, 0, MSG_RESERV_SERVER);
}

// Sends nothing to the server, so the caller must already have released it or hold no reservation.
// m_failed is left as it is; clearing the reply queue keeps this job's records from being read by
// the next one.
void CDownloadDlg::endJob()
{
    KillTimer(kTimer);
    KillTimer(kPauseTimer);
    m_retries = 0;
    theServerLink().ClearReplyQueue();
    m_state = Idle;
    m_lastRequest.clear();
    if (m_file.isOpen())
        m_file.close();
    buttonsEnabled(true);
    setBusy(false);
}

// The common end of successful and failed jobs. The job is not over here: the dialog stays in
// Releasing until the server answers OK or the retries run out. The quit command goes first, while
// the raw pass-through is still reserved.
void CDownloadDlg::quitAndRelease()
{
    if (m_file.isOpen())
        m_file.close();
    KillTimer(kPauseTimer);
    m_state = Releasing;
    m_retries = 0;
    sendRaw(kQuit);
    // The quit command is sent once; time-outs in Releasing repeat only the release.
    m_lastRequest.clear();
    theServerLink().SendData(nullptr, 0, MSG_RELEASE_SERVER);
    SetTimer(kTimer, 60000);
}

// Pass release as true whenever the reservation is held. m_failed is set first because the answer
// to the release chooses the final status text by it. An empty message, as after a file that
// cannot be opened, ends the job without a box.
void CDownloadDlg::failJob(const QString &italianMessage, bool release)
{
    m_failed = true;
    KillTimer(kTimer);
    if (m_file.isOpen())
        m_file.close();
    // The server is never left reserved, and not while the user reads why either: the
    // console is left and the server released first, then the box is shown.
    if (release)
        quitAndRelease();
    else
        endJob();
    failureMessage(italianMessage);
}

void CDownloadDlg::failureMessage(const QString &italian)
{
    // One box at a time: a failure while it is open (the release unanswered) adds none.
    if (italian.isEmpty() || m_failureBoxOpen)
        return;
    m_failureBoxOpen = true;
    message(italian, platform::MB_ICONSTOP);
    m_failureBoxOpen = false;
}

// Runs once after the reservation and again after a firmware restart when other files are waiting,
// so the addresses are read afresh from the restarted PABX.
void CDownloadDlg::enterConsole()
{
    m_state = EnteringConsole;
    m_retries = 0;
    m_prompt = PromptMatcher();
    sendRaw(kEnterConsole);
    SetTimer(kTimer, 60000);
}

// Also the retry path: the partial reply is discarded so that a repeated answer is not appended to
// half of the first. m_retries is not reset here, or the time-outs would never reach the limit.
void CDownloadDlg::sendGetAddr()
{
    m_reply.clear();
    m_held.clear();
    m_prompt = PromptMatcher();
    sendRaw(kGetAddr);
    SetTimer(kTimer, 60000);
}

void CDownloadDlg::collectAddressReply(const QByteArray &payload)
{
    KillTimer(kTimer);
    for (char c : payload) {
        const int before = m_prompt.pos;
        if (m_prompt.Feed(c)) {
            m_held.clear();
            afterAddresses();
            return;
        }
        // Bytes that may belong to the prompt are held back, so a completed prompt never enters
        // the reply. An address containing "48F" holds "48" until the F breaks the match, then all
        // three go into the reply.
        if (m_prompt.pos > before) {
            m_held.append(c);
            continue;
        }
        // The match broke: what was held back belongs to the reply, with this byte.
        m_held.append(c);
        if (m_reply.size() + m_held.size() <= kReplyBufferSize)
            m_reply += m_held;
        else
            m_reply = m_reply.left(kReplyBufferSize); // too long: the rest is not stored
        m_held.clear();
    }
    // Once the reply has begun, two seconds without a record count as a time-out, and onTimeout
    // asks for the addresses again from the start.
    SetTimer(kTimer, 2000);
}

void CDownloadDlg::afterAddresses()
{
    qint64 area = 0;
    if (!ParseAddressReply(m_reply, m_addresses, &area)) {
        failJob(QString::fromUtf8(kAddressError), true);
        return;
    }
    if (area > 0) {
        theCfgIniFile().voiceAreaSize = int32_t(qMin<qint64>(area, INT32_MAX));
    }
    // Firmware goes before all other files. They wait for the restart, after which slot 0 is -1
    // and this method goes on to startFile.
    if (m_slotRow[0] != -1) {
        setFileStatus(QStringLiteral("Firmware"));
        // The file is opened before the command is sent, so an unreadable file fails the job
        // before the PABX starts to wait for data.
        if (!prepareFile(m_slotRow[0])) {
            failJob(QString(), true);
            return;
        }
        m_startCount = 0;
        m_retries = 0;
        m_state = StartingFirmware;
        sendRaw(kFirmwareCommand);
        SetTimer(kTimer, 60000);
        return;
    }
    m_currentSlot = 0;
    startFile(0);
}

// False when the file cannot be opened as a regular file within kMaxFileBytes. On success m_file
// stays open, since the sender works on it through a pointer until fileDone or the end of the job
// closes it.
bool CDownloadDlg::prepareFile(int row)
{
    if (m_file.isOpen())
        m_file.close();
    if (platform::openRegularFile(FileList()->GetItemText(row, ColName), kMaxFileBytes, m_file)
        != platform::FileRead::Ok)
        return false;
    m_xmodem.Reset();
    m_xmodem.SetMode(0);
    m_xmodem.SetFile(&m_file);
    const qint64 size = m_file.size();
    // Percent per block: with blocks of 1024 bytes, a file of 102400 bytes advances by 1.0 each
    // time. An empty file would divide by zero, so its step is 100.
    m_progressStep = size > 0 ? double(m_xmodem.GetBlockSize()) * 100.0 / double(size) : 100.0;
    m_progress = 0;
    m_progressRow = row;
    FileList()->SetProgress(row, ColSize);
    FileList()->UpdateProgress(row, ColSize, 0);
    return true;
}

// Finds the next waiting slot at or after from, never slot 0. With slots 2 and 5 waiting, the
// calls with 0, 3 and 6 send slot 2, send slot 5 and then leave the console.
void CDownloadDlg::startFile(int from)
{
    int slot = -1;
    for (int s = qMax(from, 1); s < kSlots; ++s) {
        if (m_slotRow[size_t(s)] != -1) {
            slot = s;
            break;
        }
    }
    if (slot < 0) {
        quitAndRelease();
        return;
    }
    m_currentSlot = slot;
    setFileStatus(SlotTypeName(slot));
    if (!prepareFile(m_slotRow[size_t(slot)]))
        failJob(QString(), true);
    else if (!sendXmodemCommand(slot))
        failJob(QString::fromUtf8(kAddressError), true);
}

bool CDownloadDlg::sendXmodemCommand(int slot)
{
    if (m_addresses[size_t(slot)].isEmpty())
        return false;
    m_state = StartingTransfer;
    m_retries = 0;
    m_startCount = 0;
    // For slot address 0x0A0000 this sends "xmodem 0x0A0000" and a CR. The transfer starts only
    // when the PABX asks for it, see countStartRequests.
    sendRaw("xmodem " + m_addresses[size_t(slot)].toLatin1() + "\r");
    SetTimer(kTimer, 10000);
    return true;
}

// Call only when the PABX has asked for data or acknowledged the previous packet: the new packet
// replaces the one kept for repeating.
void CDownloadDlg::sendNextBlock()
{
    unsigned char buffer[CXmodemSender::kBufferSize];
    std::fill(std::begin(buffer), std::end(buffer), 0xFF);
    int length = 0;
    if (!m_xmodem.BuildNextPacket(buffer, length)) {
        fileDone();
        return;
    }
    // Kept as a double so that steps below one percent add up. The limit is needed because a short
    // last block still counts as a full step.
    m_progress = qMin(100.0, m_progress + m_progressStep);
    FileList()->UpdateProgress(m_progressRow, ColSize, int(m_progress));
    // The retry limit applies to each packet, not to the whole file.
    m_retries = 0;
    sendRaw(QByteArray(reinterpret_cast<const char *>(buffer), length));
    SetTimer(kTimer, 500);
}

void CDownloadDlg::fileDone()
{
    KillTimer(kTimer);
    m_file.close();
    CXListCtrl *list = FileList();
    list->DeleteProgress(m_progressRow, ColSize);
    list->SetItemText(m_progressRow, ColSize, QStringLiteral("OK"), controls::RGB(255, 255, 255),
                      controls::RGB(0, 0, 255));
    // Slot 0 stays marked until the restart line arrives: sending the whole firmware is not yet
    // success.
    if (m_state == SendingFirmware) {
        m_restart = RestartLineMatcher();
        m_state = AwaitingRestart;
        SetTimer(kTimer, 50000);
        return;
    }
    m_slotRow[size_t(m_currentSlot)] = -1;
    // Marks the file as finished during the pause, when the state is still SendingFile: a late ACK
    // is ignored and a late NAK has nothing to repeat. OnTimer needs that state to start the next
    // file.
    m_lastRequest.clear();
    // The PABX stores the file before it takes the next command.
    SetTimer(kPauseTimer, kPauseMs);
}

// In XMODEM the receiver sends 'C' to ask for a transfer with CRC. Three in a row are required,
// counted across records, so a single letter in console text starts nothing: "CC" then "C" starts,
// "CCxC" has counted only one.
void CDownloadDlg::countStartRequests(const QByteArray &payload, State next)
{
    for (char c : payload) {
        m_startCount = (c == 'C' || c == 'c') ? m_startCount + 1 : 0;
        if (m_startCount >= 3) {
            KillTimer(kTimer);
            m_state = next;
            sendNextBlock();
            return;
        }
    }
}

void CDownloadDlg::awaitRestart(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (!m_restart.Feed(c))
            continue;
        KillTimer(kTimer);
        // Cleared before the console is entered again, otherwise afterAddresses would send the
        // firmware a second time.
        m_slotRow[0] = -1;
        bool more = false;
        for (int s = 1; s < kSlots; ++s)
            more = more || m_slotRow[size_t(s)] != -1;
        if (more)
            enterConsole();
        else
            quitAndRelease();
        return;
    }
}

void CDownloadDlg::onRecord(int type, const QByteArray &payload)
{
    switch (m_state) {
    case Reserving:
        if (type != MSG_RESERV_SERVER)
            return;
        if (payload.startsWith("OK")) {
            KillTimer(kTimer);
            enterConsole();
        } else if (payload.startsWith("KO")) {
            // No release is sent, because the reservation was never granted. Any answer other than
            // OK or KO leaves the timer running, and the request is repeated on time-out.
            endJob();
            m_failed = true;
            message(QStringLiteral("Il server è stato momentaneamente riservato in modo esclusivo da un altro utente, "
                                   "riprovare più tardi."),
                    platform::MB_ICONEXCLAMATION);
        }
        return;
    case EnteringConsole:
        if (type != MSG_PABX_RAW)
            return;
        for (char c : payload) {
            if (m_prompt.Feed(c)) {
                KillTimer(kTimer);
                m_retries = 0;
                m_state = ReadingAddresses;
                sendGetAddr();
                // The rest of the record is dropped: sendGetAddr has just reset the matcher for
                // the prompt that will end the address reply.
                return;
            }
        }
        return;
    case ReadingAddresses:
        if (type == MSG_PABX_RAW)
            collectAddressReply(payload);
        return;
    case StartingTransfer:
        if (type == MSG_PABX_RAW)
            countStartRequests(payload, SendingFile);
        return;
    case StartingFirmware:
        if (type == MSG_PABX_RAW)
            countStartRequests(payload, SendingFirmware);
        return;
    case SendingFile:
    case SendingFirmware: {
        if (type != MSG_PABX_RAW || payload.isEmpty())
            return;
        // Only the first byte of a record is taken as the answer, and anything but ACK or NAK is
        // ignored, including further 'C' requests that arrive after the start.
        const unsigned char first = static_cast<unsigned char>(payload.at(0));
        if (first == CXmodemSender::ACK) {
            // A late second ACK of a file already finished (its packet was sent twice).
            if (m_lastRequest.isEmpty())
                return;
            KillTimer(kTimer);
            // Read before sendNextBlock, which may finish the file and change the state to
            // AwaitingRestart.
            const bool firmware = m_state == SendingFirmware;
            sendNextBlock();
            // The restart line may follow the last ACK in the same record.
            if (firmware && m_state == AwaitingRestart)
                awaitRestart(payload.mid(1));
        } else if (first == CXmodemSender::NAK) {
            // NAKs and time-outs share this counter: a packet is repeated at most five times in
            // all, and the sixth failure ends the job.
            if (m_retries < kMaxRetries) {
                ++m_retries;
                resendLast();
            } else {
                failJob(QString::fromUtf8(kRetransmission), true);
            }
        }
        return;
    }
    case AwaitingRestart:
        if (type == MSG_PABX_RAW)
            awaitRestart(payload);
        return;
    case Releasing:
        if (type == MSG_RELEASE_SERVER && payload.startsWith("OK")) {
            KillTimer(kTimer);
            const bool failed = m_failed;
            endJob();
            setStatus(failed ? QStringLiteral("Download non riuscito") : QStringLiteral("Download eseguito correttamente"));
        }
        return;
    case Idle:
        return;
    }
}

void CDownloadDlg::onTimeout()
{
    // Tested before counting, so five time-outs repeat the request and the sixth gives up.
    const bool exhausted = m_retries >= kMaxRetries;
    if (!exhausted)
        ++m_retries;
    switch (m_state) {
    case Reserving:
        KillTimer(kTimer);
        if (exhausted) {
            // A reservation granted late is released all the same.
            theServerLink().SendData(nullptr, 0, MSG_RELEASE_SERVER);
            // No second release: the one above is enough, and the console was never entered.
            failJob(QString::fromUtf8(kRetransmission), false);
            return;
        }
        sendReservation();
        SetTimer(kTimer, 60000);
        return;
    case EnteringConsole:
    case StartingTransfer:
    case StartingFirmware:
    case SendingFile:
    case SendingFirmware:
        if (exhausted) {
            failJob(QString::fromUtf8(kRetransmission), true);
            return;
        }
        resendLast();
        return;
    case ReadingAddresses:
        KillTimer(kTimer);
        m_reply.clear();
        if (exhausted) {
            failJob(QString::fromUtf8(kRetransmission), true);
            return;
        }
        sendGetAddr();
        return;
    case AwaitingRestart:
        // Fails at the first time-out whatever the retry count, since there is no request to
        // repeat while the PABX restarts.
        failJob(QStringLiteral("Il PABX non ha risposto correttamente al comando di reset!"), true);
        return;
    case Releasing:
        if (exhausted) {
            m_failed = true;
            // Ends the job directly: failJob with a release would enter Releasing again and start
            // the same wait anew.
            endJob();
            setStatus(QStringLiteral("Download non riuscito"));
            failureMessage(QString::fromUtf8(kRetransmission));
            return;
        }
        theServerLink().SendData(nullptr, 0, MSG_RELEASE_SERVER);
        return;
    case Idle:
        KillTimer(kTimer);
        return;
    }
}

void CDownloadDlg::OnTimer(int id)
{
    if (id == kPauseTimer) {
        KillTimer(kPauseTimer);
        // A job that failed or ended during the pause is no longer in SendingFile, so no further
        // file is started.
        if (m_state == SendingFile)
            startFile(m_currentSlot + 1);
        return;
    }
    if (id == kTimer)
        onTimeout();
}

void CDownloadDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    if (message == WM_SERVER_CLOSED) {
        // The reservation went with the server: the job ends at once instead of
        // waiting through its time-outs.
        if (m_state != Idle) {
            m_failed = true;
            endJob();
            setStatus(QStringLiteral("Download non riuscito"));
        }
        EndOnServerClosed(*this, kTimer);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    CServerLink &link = theServerLink();
    QByteArray record(ServerMessage::kRecordSize, '\0');
    // A message may arrive after endJob has cleared the queue; with no record to read, it is
    // ignored.
    if (!link.PopReplyMessage(record.data()))
        return;
    const ServerMessage m = ServerMessage::Decode(record.constData());
    if (wparam == MSG_SERVER_BUSY || m.type == MSG_SERVER_BUSY) {
        KillTimer(kTimer);
        KillTimer(kPauseTimer);
        setBusy(false);
        if (m_file.isOpen())
            m_file.close();
        // Set before the box is shown, so that records or a close arriving meanwhile find no job
        // to continue.
        m_state = Idle;
        platform::MessageBox(ServerBusyText(), CLocale::Tr(QStringLiteral("Download")), platform::MB_ICONEXCLAMATION);
        EndDialog(platform::IDOK);
        return;
    }
    onRecord(m.type, m.Data());
}

void CDownloadDlg::OnCancel()
{
    // The close box stays active during a job: the console is left and the server
    // released before the window goes.
    if (m_state != Idle) {
        // While the reservation is unanswered the console has not been entered, so no quit is
        // sent. The release still goes out, to cover a grant that arrives late.
        const bool reserved = m_state != Reserving;
        KillTimer(kTimer);
        KillTimer(kPauseTimer);
        if (m_file.isOpen())
            m_file.close();
        if (reserved)
            theServerLink().SendData(kQuit.constData(), int(kQuit.size()), MSG_PABX_RAW);
        // Unlike quitAndRelease, this does not wait for the server's answer, because the window is
        // about to close.
        theServerLink().SendData(nullptr, 0, MSG_RELEASE_SERVER);
        m_state = Idle;
        setBusy(false);
    }
    Dialog::OnCancel();
}

} // namespace net
