#include "pabxsim/PabxSimulator.h"

#include <QDir>
#include <QFile>

namespace pabxsim {

namespace {
const QByteArray kIdentify = "Ketra 4850 V02.31";
const QByteArray kGarbage("\x13\x37\xA5\x00\x5A", 5);
const QByteArray kErrUnknown = "*ER*01#";
const QByteArray kErrPassword = "*ER*02#";
const QByteArray kErrAccess = "*ER*03#";
} // namespace

PabxSimulator::PabxSimulator(const SimOptions &options) : m_options(options)
{
    m_store.SetValue("940", QString(), options.password);
    if (!options.created.isEmpty())
        m_store.SetValue("920", QString(), options.created);
    // The extensions' passwords as their own setting holds them ("11" is index "011").
    for (auto it = options.extensionPasswords.cbegin(); it != options.extensionPasswords.cend(); ++it)
        m_store.SetValue("930", QStringLiteral("0") + it.key(), it.value());
    for (const QString &spec : options.calls) {
        SimConnection c;
        if (ParseConnection(spec, &c, nullptr))
            m_calls.Place(c);
    }
    for (const QString &spec : options.records) {
        SimCallRecord r;
        if (ParseCallRecord(spec, &r, nullptr))
            m_calls.Log(r);
    }
    m_console.SetFaults(options.faults.console);
}

int PabxSimulator::RelayState(int relay) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return relay >= 1 && relay <= 4 ? m_relays[relay - 1] : -1;
}

QStringList PabxSimulator::Resets() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_resets;
}

bool PabxSimulator::IsFramed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_framed;
}

bool PabxSimulator::LineClosed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lineClosed;
}

int PabxSimulator::GetAccess(unsigned char identity) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_access.value(identity, AccessNone);
}

void PabxSimulator::SetFaults(const SimFaults &faults)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_options.faults = faults;
    m_console.SetFaults(faults.console);
}

int PabxSimulator::FramesSent() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_framesSent;
}

int PabxSimulator::AnswersWithheld() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_answersWithheld;
}

int PabxSimulator::FramesRejected() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_deframer.Rejected();
}

QByteArray PabxSimulator::Input(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lineClosed)
        return {};
    QByteArray out;
    if (m_console.IsActive()) {
        out = consoleInput(bytes);
    } else if (!m_framed) {
        out = handleLines(bytes, m_options.echo);
    } else {
        // In the order the bytes came, as the exchange takes them: a frame is answered
        // before text that follows it (the server repeats "ATD CONFIG" after a silence,
        // behind requests the exchange has not answered yet).
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            m_deframer.Feed(bytes.mid(i, 1));
            for (const Frame &f : m_deframer.TakeFrames())
                out += handleFrame(f);
            out += handleLines(m_deframer.TakeLoose(), false);
            if (m_console.IsActive()) {
                // The rest of the read is typed into the console.
                out += consoleInput(bytes.mid(i + 1));
                break;
            }
        }
    }
    if (m_options.faults.silent) {
        if (!out.isEmpty())
            ++m_answersWithheld;
        return {};
    }
    return out;
}

QByteArray PabxSimulator::handleLines(const QByteArray &bytes, bool echo)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes.at(i);
        if (echo && !m_framed)
            out.append(ch);
        if (ch == '\r' || ch == '\n') {
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            if (!line.isEmpty()) {
                const bool wasFramed = m_framed;
                out += handleLine(line);
                if (m_console.IsActive()) {
                    // The rest of the read is typed into the console.
                    out += consoleInput(bytes.mid(i + 1));
                    return out;
                }
                if (!wasFramed && m_framed) {
                    // Whatever follows "ATD CONFIG" in the same read is already framed.
                    m_deframer = Deframer();
                    m_deframer.Feed(bytes.mid(i + 1));
                    out += handleLines(m_deframer.TakeLoose(), false);
                    for (const Frame &f : m_deframer.TakeFrames())
                        out += handleFrame(f);
                    return out;
                }
            }
        } else if (m_line.size() < kMaxLine) {
            m_line.append(ch);
        }
    }
    return out;
}

QByteArray PabxSimulator::handleLine(const QByteArray &line)
{
    const QByteArray cmd = line.toUpper().simplified();
    if (cmd == "ATI0")
        return kIdentify + "\r";
    if (cmd == "ATD CONFIG") {
        m_framed = true;
        return "OK\r";
    }
    if (cmd == "ATD DEBUG") {
        m_framed = false;
        m_deframer = Deframer();
        return m_console.Enter();
    }
    if (cmd.startsWith("AT"))
        return "ERROR\r";
    return {};
}

QByteArray PabxSimulator::handleFrame(const Frame &frame)
{
    switch (frame.kind) {
    case 1:
        break;
    case 2: {
        m_calls.NoteStatusQuery(frame.payload);
        if (m_options.faults.noStatus)
            return {};
        const QByteArray answer = m_calls.AnswerStatus(frame.payload);
        return answer.isEmpty() ? QByteArray() : sendFrame(2, frame.identity, answer);
    }
    case 3: {
        QByteArray out;
        for (const QByteArray &answer : m_calls.AnswerData(frame.identity, frame.payload))
            out += sendFrame(3, frame.identity, answer);
        return out;
    }
    case 4: {
        QByteArray out;
        for (const QByteArray &chunk : m_calls.AnswerBulk(frame.payload))
            out += sendFrame(4, frame.identity, chunk);
        return out;
    }
    default:
        return {};
    }
    QByteArray text = frame.payload;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    const QByteArray answer = answerText(frame.identity, text);
    if (answer.isEmpty())
        return {};
    return sendFrame(1, frame.identity, answer);
}

QByteArray PabxSimulator::BroadcastCallRecord(const SimCallRecord &record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.Log(record);
    if (!m_framed || m_options.faults.silent)
        return {};
    return sendFrame(3, 255, SimCalls::BroadcastPayload(record));
}

void PabxSimulator::Restart()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_framed = false;
    m_line.clear();
    m_deframer = Deframer();
    m_access.clear();
    m_console.Reset();
    m_lineClosed = false;
    m_options.faults.closeAfter = 0; // the fault has had its effect
}

QByteArray PabxSimulator::consoleInput(const QByteArray &bytes)
{
    SimConsole::Outcome outcome = SimConsole::Stay;
    const QByteArray out = m_console.Input(bytes, &outcome);
    keepReceivedFile();
    if (outcome == SimConsole::Restarted) {
        // The new firmware runs: text phase, logins forgotten.
        m_framed = false;
        m_line.clear();
        m_deframer = Deframer();
        m_access.clear();
    } else if (outcome == SimConsole::Left) {
        m_framed = false;
        m_line.clear();
    }
    return out;
}

void PabxSimulator::keepReceivedFile()
{
    const QList<ReceivedFile> &files = m_console.Files();
    if (m_options.receivedDir.isEmpty()) {
        m_filesKept = int(files.size());
        return;
    }
    for (; m_filesKept < files.size() && files.at(m_filesKept).complete; ++m_filesKept) {
        const ReceivedFile &f = files.at(m_filesKept);
        QDir().mkpath(m_options.receivedDir);
        QFile out(QDir(m_options.receivedDir).filePath(QStringLiteral("%1-%2.bin").arg(m_filesKept + 1).arg(f.target)));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(f.data);
    }
}

QByteArray PabxSimulator::control(int access, const QByteArray &text, bool *handled)
{
    *handled = true;
    static const QList<QByteArray> resets = {"*999#", "*944#", "*955#", "*988#", "*966#", "*977#"};
    if (resets.contains(text)) {
        if (access != AccessPrimary)
            return kErrAccess;
        m_resets.append(QString::fromLatin1(text));
        return text; // executed: the command comes back
    }
    if (text.size() == 10 && text.startsWith("*RELAY*") && text.endsWith('#')) {
        const int relay = text.at(7) - '0';
        const int state = text.at(8) - '0';
        if (relay < 1 || relay > 4 || state < 0 || state > 1)
            return kErrUnknown;
        if (access != AccessPrimary && access != AccessSecondary)
            return kErrAccess;
        m_relays[relay - 1] = state;
        return text;
    }
    if (text.size() == 8 && text.startsWith("*POWER") && text.endsWith('#')) {
        const int n = text.at(6) - '0';
        if (n < 1 || n > 3)
            return kErrUnknown;
        if (access != AccessPrimary && access != AccessSecondary)
            return kErrAccess;
        return "*POWER" + QByteArray::number(n) + "*" + QByteArray::number(m_options.powerValue[n - 1]) + "*"
               + QByteArray::number(m_options.powerState[n - 1]) + "#";
    }
    *handled = false;
    return {};
}

QByteArray PabxSimulator::sendFrame(unsigned char kind, unsigned char identity, const QByteArray &payload)
{
    if (m_lineClosed)
        return {};
    ++m_framesSent;
    const SimFaults &f = m_options.faults;
    QByteArray out;
    if (f.garbageEvery > 0 && m_framesSent % f.garbageEvery == 0)
        out += kGarbage;
    out += EncodeFrame(kind, identity, payload, f.badCrcEvery > 0 && m_framesSent % f.badCrcEvery == 0);
    if (f.closeAfter > 0 && m_framesSent >= f.closeAfter)
        m_lineClosed = true;
    return out;
}

QByteArray PabxSimulator::answerText(unsigned char identity, const QByteArray &text)
{
    if (text == "*EXIT#") {
        m_access.remove(identity);
        return {};
    }
    if (text.startsWith("*PWDP*") || text.startsWith("*PWDS*"))
        return login(identity, text);
    return programming(identity, text);
}

QByteArray PabxSimulator::login(unsigned char identity, const QByteArray &text)
{
    if (!text.endsWith('#'))
        return kErrUnknown;
    const QList<QByteArray> fields = text.mid(1, text.size() - 2).split('*');
    QString password;
    QString expected;
    int granted = AccessNone;
    if (fields.at(0) == "PWDP" && fields.size() == 2) {
        password = QString::fromLatin1(fields.at(1));
        m_store.Value("940", QString(), &expected);
        granted = AccessPrimary;
    } else if (fields.at(0) == "PWDS" && fields.size() == 3) {
        const QString ext = QString::fromLatin1(fields.at(1));
        password = QString::fromLatin1(fields.at(2));
        if (!m_options.extensionPasswords.contains(ext)) {
            m_access.remove(identity);
            return kErrPassword;
        }
        expected = m_options.extensionPasswords.value(ext);
        granted = AccessSecondary;
    } else {
        return kErrUnknown;
    }
    // An exchange without a password, or a login without one: read-only.
    if (expected.isEmpty() || password.isEmpty()) {
        m_access[identity] = AccessNoPassword;
        return "*NO PASSWORD#";
    }
    if (password != expected) {
        m_access.remove(identity);
        return kErrPassword;
    }
    m_access[identity] = granted;
    return granted == AccessPrimary ? QByteArray("*PRIMARY#") : QByteArray("*SECONDARY#");
}

QByteArray PabxSimulator::programming(unsigned char identity, const QByteArray &text)
{
    if (text.size() < 3 || !text.startsWith('*') || !text.endsWith('#'))
        return kErrUnknown;
    const int access = m_access.value(identity, AccessNone);
    if (access == AccessNone)
        return "*NO PASSWORD#"; // no login, or the login was dropped
    QByteArray clock;
    if (m_pabxClock.Answer(access, text, &clock))
        return clock;
    QByteArray logAnswer;
    if (m_calls.AnswerLogText(text, access == AccessPrimary, &logAnswer))
        return logAnswer;
    bool handled = false;
    const QByteArray controlAnswer = control(access, text, &handled);
    if (handled)
        return controlAnswer;
    const QList<QByteArray> fields = text.mid(1, text.size() - 2).split('*');
    const QString code = QString::fromLatin1(fields.at(0));
    const SimStore::Entry *entry = m_store.Find(code);
    if (!entry || code == m_options.faults.refuseCode)
        return kErrUnknown;
    const int keyFields = entry->indexed ? 2 : 1;
    if (fields.size() != keyFields && fields.size() != keyFields + 1)
        return kErrUnknown;
    const QString index = entry->indexed ? QString::fromLatin1(fields.at(1)) : QString();
    QString value;
    if (!m_store.Value(code, index, &value))
        return kErrUnknown;
    if (fields.size() == keyFields) {
        QByteArray answer = "*" + fields.at(0);
        if (entry->indexed)
            answer += "*" + fields.at(1);
        return answer + "*" + value.toLatin1() + "#";
    }
    const int level = access == AccessPrimary ? 2 : access == AccessSecondary ? 1 : -1;
    if (level < entry->writeLevel)
        return kErrAccess;
    m_store.SetValue(code, index, QString::fromLatin1(fields.last()));
    return text; // a write is answered by its own echo
}

} // namespace pabxsim
