/*
 * Keeps a short list of digests, each a size and a SHA-256, and answers whether given bytes are on
 * it. Remember reads the stored lines, puts the new one last and saves the whole list again; Knows
 * reads the list afresh at each call, so nothing is held in memory between calls. Where the bytes
 * are at hand, their size is looked up before they are hashed.
 */
#include "model/OwnFiles.h"

#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"
#include "platform/core/System.h"

#include <QList>

#include <algorithm>

namespace model {

namespace {

const QString kFolder = QStringLiteral("OwnFiles");
const QString kName = QStringLiteral("written");
// A line: the size, a blank, 64 hexadecimal digits.
constexpr qint64 kLongestLine = 20 + 1 + 64 + 1;

// The lines kept, oldest first; one that is no such line (a damaged store) is passed over.
QList<QByteArray> storedLines()
{
    // The read is given a bound of 200 * 86 = 17200 bytes; any result but Ok counts as an empty
    // list.
    QByteArray bytes;
    if (platform::readRegularFile(OwnFiles::StorePath(), OwnFiles::kKept * kLongestLine, bytes)
        != platform::FileRead::Ok)
        return {};
    QList<QByteArray> lines;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        bool sized = false;
        // The closing line break leaves an empty last piece, which has no blank and is dropped
        // here.
        if (blank > 0 && line.size() - blank - 1 == 64 && line.left(blank).toLongLong(&sized) >= 0 && sized)
            lines << line;
    }
    return lines;
}

bool storedSize(qint64 size)
{
    // The blank ends the number, so size 12 does not match a line for 120.
    const QByteArray head = QByteArray::number(size) + ' ';
    const QList<QByteArray> lines = storedLines();
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.startsWith(head); });
}

} // namespace

void OwnFiles::Digest::Add(QByteArrayView bytes)
{
    m_hash.addData(bytes);
    m_size += bytes.size();
}

void OwnFiles::Digest::Reset()
{
    m_hash.reset();
    m_size = 0;
}

QByteArray OwnFiles::Digest::Line() const
{
    return QByteArray::number(m_size) + ' ' + m_hash.resultView().toByteArray().toHex();
}

QString OwnFiles::StorePath()
{
    return platform::suiteDataPath(kFolder) + kName;
}

void OwnFiles::Remember(const Digest &written)
{
    const QByteArray line = written.Line();
    QList<QByteArray> lines = storedLines();
    // A digest written again moves to the newest place instead of taking two of the 200.
    lines.removeAll(line);
    lines << line;
    if (lines.size() > kKept)
        lines.remove(0, lines.size() - kKept);
    // Not known, at worst: the file is read as another's, with every notice due.
    platform::suiteDataFolder(kFolder);
    platform::WriteFileSafely(StorePath(), lines.join('\n') + '\n');
}

void OwnFiles::Remember(QByteArrayView bytes)
{
    Digest d;
    d.Add(bytes);
    Remember(d);
}

bool OwnFiles::MayKnow(qint64 size)
{
    return storedSize(size);
}

bool OwnFiles::Knows(const Digest &read)
{
    return storedLines().contains(read.Line());
}

bool OwnFiles::Knows(QByteArrayView bytes)
{
    if (!MayKnow(bytes.size()))
        return false;
    Digest d;
    d.Add(bytes);
    return Knows(d);
}

} // namespace model
