#include "platform/core/CsvReader.h"

#include "platform/core/Codec.h"

#include <QRegularExpression>

namespace platform {

namespace csv {

namespace {

// What follows the '-' of an exclusion the tables hold: a dial string ("-00"), a
// name of a table or known prefix ("-Locali"); or only dashes (the call log's "--"
// and "--------"). A spreadsheet calls or reaches nothing through any of them.
bool isExclusionTail(QStringView tail)
{
    static const QRegularExpression exclusion(QStringLiteral("^(?:[0-9*#P:]+|\\p{L}[\\p{L}0-9 .'_-]*|-+)$"));
    return tail.isEmpty() || exclusion.match(tail).hasMatch();
}

// The characters an apostrophe guards in our files (older ones guarded every '-').
bool isGuarded(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

bool isCandidate(char c)
{
    return c == ';' || c == ',' || c == '\t';
}

} // namespace

Charset DetectCharset(QByteArrayView bytes, qsizetype *bom)
{
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        *bom = marked ? 3 : 0;
    if (marked)
        return Charset::Utf8;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return bytes.isValidUtf8() ? Charset::Utf8 : Charset::Cp1252;
    return Charset::Cp1252;
}

bool RunsAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text[0];
    if (c == u'-')
        return !isExclusionTail(QStringView(text).mid(1));
    return c == u'=' || c == u'+' || c == u'@' || c == u'\t' || c == u'\r';
}

QString QuoteField(const QString &text)
{
    QString out = RunsAsFormula(text) ? QStringLiteral("'") + text : text;
    if (out.contains(u';') || out.contains(u'"') || out.contains(u'\n') || out.contains(u'\r'))
        out = u'"' + out.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return out;
}

Reader::Reader(QByteArray bytes, Mode mode) : m_data(std::move(bytes)), m_mode(mode)
{
    qsizetype bom = 0;
    m_charset = DetectCharset(m_data, &bom);
    m_bytes = QByteArrayView(m_data).sliced(bom);
}

bool Reader::isSeparator(char c)
{
    if (m_separator)
        return c == m_separator;
    if (!isCandidate(c))
        return false;
    m_separator = c;
    return true;
}

void Reader::endField(bool wasQuoted)
{
    qsizetype start = m_fieldStart;
    const qsizetype end = m_buffer.size();
    if (end - start > 1 && m_buffer[start] == '\'' && isGuarded(m_buffer[start + 1]))
        ++start;
    m_fields.push_back({start, end, wasQuoted});
    m_fieldStart = end;
}

bool Reader::Next()
{
    const qsizetype n = m_bytes.size();
    const char *bytes = m_bytes.data();
    if (m_pos >= n || m_unclosedLine)
        return false;
    m_buffer.resize(0);
    m_fields.clear();
    m_fieldStart = 0;
    m_line = m_nextLine;
    const bool fields = m_mode == Fields;
    bool quoted = false, wasQuoted = false;
    int openedLine = 0;
    while (m_pos < n) {
        const char c = bytes[m_pos];
        const bool lineEnd = c == '\r' || c == '\n';
        const qsizetype endLength = c == '\r' && m_pos + 1 < n && bytes[m_pos + 1] == '\n' ? 2 : 1;
        if (quoted) {
            if (c == '"') {
                if (m_pos + 1 < n && bytes[m_pos + 1] == '"') {
                    m_buffer += '"';
                    m_pos += 2;
                } else {
                    quoted = false;
                    ++m_pos;
                }
            } else if (lineEnd) {
                // Kept in the field as written; it counts as a line of the file.
                m_buffer.append(bytes + m_pos, endLength);
                m_pos += endLength;
                ++m_nextLine;
            } else {
                const qsizetype from = m_pos;
                while (m_pos < n && bytes[m_pos] != '"' && bytes[m_pos] != '\r' && bytes[m_pos] != '\n')
                    ++m_pos;
                m_buffer.append(bytes + from, m_pos - from);
            }
            continue;
        }
        if (lineEnd) {
            m_pos += endLength;
            endField(wasQuoted);
            m_lastLine = m_nextLine++;
            return true;
        }
        if (fields && c == '"' && m_buffer.size() == m_fieldStart && !wasQuoted) {
            quoted = wasQuoted = true;
            openedLine = m_nextLine;
            ++m_pos;
        } else if (fields && isSeparator(c)) {
            endField(wasQuoted);
            wasQuoted = false;
            ++m_pos;
        } else {
            const qsizetype from = m_pos++;
            while (m_pos < n) {
                const char d = bytes[m_pos];
                if (d == '\r' || d == '\n'
                    || (fields && (d == '"' || d == m_separator || (!m_separator && isCandidate(d)))))
                    break;
                ++m_pos;
            }
            m_buffer.append(bytes + from, m_pos - from);
        }
    }
    if (quoted) {
        m_unclosedLine = openedLine;
        m_unclosedField = int(m_fields.size()) + 1;
        return false;
    }
    endField(wasQuoted);
    m_lastLine = m_nextLine;
    return true;
}

qsizetype Reader::usedSize() const
{
    qsizetype used = size();
    while (used > 0 && raw(used - 1).trimmed().isEmpty())
        --used;
    return used;
}

QByteArrayView Reader::raw(qsizetype field) const
{
    if (field < 0 || field >= size())
        return {};
    const Span &s = m_fields[size_t(field)];
    return QByteArrayView(m_buffer.constData() + s.start, s.end - s.start);
}

QString Reader::field(qsizetype field) const
{
    const QByteArrayView bytes = raw(field);
    return m_charset == Charset::Utf8 ? QString::fromUtf8(bytes) : fromCp1252(bytes);
}

QStringList Reader::fields() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        out << field(k);
    return out;
}

bool Reader::quoted(qsizetype field) const
{
    return field >= 0 && field < size() && m_fields[size_t(field)].quoted;
}

} // namespace csv

} // namespace platform
