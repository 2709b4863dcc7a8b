#include "client/link/LogTxRxFile.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "wire/ServerMessage.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace net {

namespace {

const QString kMask = QStringLiteral("xxxx");

// The record's length bounded by the payload it describes.
int boundedLength(const ServerMessage &m)
{
    return std::clamp(m.length, 0, ServerMessage::kPayloadSize);
}

// Masks field number `field` (0 = the code) of a "*a*b*c#" command when it is not empty.
QString maskField(const QString &text, int field)
{
    int start = 1;
    for (int f = 0; f < field; ++f) {
        const int star = text.indexOf(u'*', start);
        if (star < 0)
            return text;
        start = star + 1;
    }
    int end = start;
    while (end < text.size() && text[end] != u'*' && text[end] != u'#')
        ++end;
    if (end == start)
        return text;
    return text.left(start) + kMask + text.mid(end);
}

} // namespace

CLogTxRxFile::CLogTxRxFile() : m_path(DefaultPath()) {}

CLogTxRxFile::CLogTxRxFile(const QString &path) : m_path(path) {}

CLogTxRxFile::~CLogTxRxFile()
{
    *m_alive = false;
    CloseWrite();
    CloseRead();
    if (QFile::exists(m_path))
        platform::RemoveFile(m_path);
}

QString CLogTxRxFile::DefaultPath()
{
    return CUtility::GetLogFolder() + QStringLiteral("LogTxRxFile.txt");
}

bool CLogTxRxFile::OpenWrite()
{
    if (!m_writeOpen) {
        m_writer.setFileName(m_path);
        m_writeOpen = m_writer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    return m_writeOpen;
}

bool CLogTxRxFile::OpenAppend()
{
    if (!m_writeOpen) {
        m_writer.setFileName(m_path);
        m_writeOpen = m_writer.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    return m_writeOpen;
}

bool CLogTxRxFile::OpenRead()
{
    Flush(); // the reader sees every line written so far
    if (!m_readOpen) {
        m_reader.setFileName(m_path);
        m_readOpen = m_reader.open(QIODevice::ReadOnly);
    }
    return m_readOpen;
}

bool CLogTxRxFile::WriteLine(const QString &text)
{
    if (!m_writeOpen)
        return false;
    QByteArray bytes = platform::toCp1252(text);
    bytes.replace("\n", "\r\n");
    if (m_writer.write(bytes) != bytes.size())
        return false;
    scheduleFlush();
    return true;
}

void CLogTxRxFile::scheduleFlush()
{
    if (m_flushPending)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        Flush();
        return;
    }
    // One write to the file for all the lines of this pass of the event loop.
    m_flushPending = true;
    QMetaObject::invokeMethod(
        app,
        [this, alive = m_alive] {
            if (*alive)
                Flush();
        },
        Qt::QueuedConnection);
}

void CLogTxRxFile::Flush()
{
    m_flushPending = false;
    if (m_writeOpen)
        m_writer.flush();
}

bool CLogTxRxFile::ReadLine(QString &line)
{
    if (!m_readOpen || m_reader.atEnd())
        return false;
    QByteArray bytes = m_reader.readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = platform::fromCp1252(bytes);
    return true;
}

void CLogTxRxFile::CloseWrite()
{
    if (m_writeOpen)
        m_writer.close();
    m_writeOpen = false;
}

void CLogTxRxFile::CloseRead()
{
    if (m_readOpen)
        m_reader.close();
    m_readOpen = false;
}

void CLogTxRxFile::Reset()
{
    CloseRead();
    CloseWrite();
    *m_alive = false;
    m_alive = std::make_shared<bool>(true);
    m_flushPending = false;
    platform::RemoveFile(m_path);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
}

QString CLogTxRxFile::MakePrintable(const char *bytes, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '%')
            out += QStringLiteral("%%");
        else if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c >= 0x20 && c <= 0x7E)
            out += QChar(c);
        else
            out += u'.';
    }
    return out;
}

QString CLogTxRxFile::MaskPasswords(const QString &text)
{
    if (text.startsWith(u"*PWDP*"))
        return maskField(text, 1);
    if (text.startsWith(u"*PWDS*"))
        return maskField(text, 2);
    if (text.startsWith(u"*940*"))
        return maskField(text, 1);
    if (text.startsWith(u"*930*"))
        return maskField(text, 2);
    return text;
}

QStringList CLogTxRxFile::FormatMessage(const ServerMessage &m, bool sent)
{
    const QString prefix = sent ? QStringLiteral(">> ") : QStringLiteral("<< ");
    const int length = boundedLength(m);
    const auto payloadText = [&] {
        if (length == 0)
            return QStringLiteral("Empty message");
        const char *p = m.payload.data();
        const int n = int(std::find(p, p + length, '\0') - p);
        return MaskPasswords(platform::fromCp1252(QByteArrayView(p, n)));
    };
    switch (m.type) {
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT:
    case MSG_SERVER_COMMAND:
    case MSG_MONITORED_TEXT:
    case MSG_MONITORED_COMMAND:
        return {prefix + payloadText()};
    case MSG_INFO_FROM_SERVER: return {prefix + QStringLiteral("INFO FROM SERVER   ") + payloadText()};
    case MSG_SERVER_BUSY: return {prefix + QStringLiteral("SERVER BUSY      ") + payloadText()};
    case MSG_RESERV_SERVER: return {prefix + QStringLiteral("RESERV SERVER    ") + payloadText()};
    case MSG_RELEASE_SERVER: return {prefix + QStringLiteral("RELEASE SERVER   ") + payloadText()};
    case MSG_PABX_DISCONNECT: return {prefix + QStringLiteral("PABX DISCONNECT  ") + payloadText()};
    case MSG_PABX_CONNECT: return {prefix + QStringLiteral("PABX CONNECT     ") + payloadText()};
    case MSG_PABX_RAW: break;
    default: return {prefix};
    }

    QStringList lines;
    const char *p = m.payload.data();
    if (length == 1 && p[0] == 0x06)
        return {prefix + QStringLiteral("ACK ")};
    static const char hex[] = "0123456789abcdef";
    for (int off = 0; off < length; off += 16) {
        QString line = prefix;
        for (int g = 0; g < 4; ++g) {
            const int start = off + 4 * g;
            const int avail = std::clamp(length - start, 0, 4);
            if (avail == 0) {
                line += QString(11, u' ');
                continue;
            }
            line += QStringLiteral("0X");
            for (int i = 0; i < avail; ++i) {
                const unsigned char c = static_cast<unsigned char>(p[start + i]);
                line += QChar(hex[c >> 4]);
                line += QChar(hex[c & 15]);
            }
            line += QString(2 * (4 - avail) + 1, u' ');
        }
        line += QString(5, u' ');
        line += MakePrintable(p + off, std::min(16, length - off));
        lines.append(line);
    }
    return lines;
}

CLogTxRxFile &theLogTxRxFile()
{
    static CLogTxRxFile file;
    [[maybe_unused]] static const bool reset = platform::RegisterReset("theLogTxRxFile", [] { file.Reset(); });
    return file;
}

} // namespace net
