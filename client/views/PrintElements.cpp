#include "client/views/PrintElements.h"

#include "platform/core/Codec.h"
#include "platform/core/Locale.h"
#include "platform/core/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace net {

// ---- spool record ----

namespace {

void putInt(QByteArray &b, int offset, int32_t v)
{
    qToLittleEndian<int32_t>(v, b.data() + offset);
}

int32_t getInt(const QByteArray &b, int offset)
{
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

// NUL-terminated bytes cut to their field.
void putBytes(QByteArray &b, int offset, int size, const QByteArray &value)
{
    const QByteArray bytes = value.left(size - 1);
    const int end = bytes.indexOf('\0');
    std::memcpy(b.data() + offset, bytes.constData(), size_t(end < 0 ? bytes.size() : end));
}

void putText(QByteArray &b, int offset, int size, const QString &text)
{
    putBytes(b, offset, size, platform::toCp1252(text));
}

// A coordinate or size read from the spool, bounded so that no later arithmetic
// on a damaged record can overflow.
int32_t bounded(int32_t v, int32_t low, int32_t high)
{
    return std::clamp(v, low, high);
}

} // namespace

QByteArray PrintSpoolRecord::ToBytes() const
{
    QByteArray b(kSize, '\0');
    b[0] = char(kind);
    putInt(b, 4, page);
    putInt(b, 8, fontSize);
    putInt(b, 12, format);
    putInt(b, 16, shading);
    putInt(b, 20, reserved);
    putText(b, 24, kFontNameSize, fontName);
    // A picture's path is the file system's own bytes, so that any name finds its file again.
    if (kind == CPrintItem::kPicture)
        putBytes(b, 280, kTextSize, PictureBytes(text));
    else
        putText(b, 280, kTextSize, text);
    putInt(b, 1304, left);
    putInt(b, 1308, top);
    putInt(b, 1312, right);
    putInt(b, 1316, bottom);
    quint64 bits;
    static_assert(sizeof(bits) == sizeof(scale));
    std::memcpy(&bits, &scale, sizeof bits);
    qToLittleEndian<quint64>(bits, b.data() + 1320);
    return b;
}

std::optional<PrintSpoolRecord> PrintSpoolRecord::FromBytes(const QByteArray &b)
{
    if (b.size() != kSize)
        return std::nullopt;
    PrintSpoolRecord r;
    r.kind = uint8_t(b[0]);
    r.page = getInt(b, 4);
    r.fontSize = getInt(b, 8);
    r.format = getInt(b, 12);
    r.shading = getInt(b, 16);
    r.reserved = getInt(b, 20);
    r.fontName = platform::fromCp1252Field(b.constData() + 24, kFontNameSize);
    if (r.kind == CPrintItem::kPicture) {
        const QByteArray field = b.mid(280, kTextSize);
        const qsizetype end = field.indexOf('\0');
        r.text = QFile::decodeName(end < 0 ? field : field.left(end));
    } else {
        r.text = platform::fromCp1252Field(b.constData() + 280, kTextSize);
    }
    r.fontSize = bounded(r.fontSize, 0, kMaxFontSize);
    r.left = bounded(getInt(b, 1304), -kMaxCoordinate, kMaxCoordinate);
    r.top = bounded(getInt(b, 1308), -kMaxCoordinate, kMaxCoordinate);
    r.right = bounded(getInt(b, 1312), -kMaxCoordinate, kMaxCoordinate);
    r.bottom = bounded(getInt(b, 1316), -kMaxCoordinate, kMaxCoordinate);
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + 1320);
    std::memcpy(&r.scale, &bits, sizeof bits);
    return r;
}

QByteArray PrintSpoolRecord::PictureBytes(const QString &path)
{
    return QFile::encodeName(path);
}

bool AppendSpoolRecord(QIODevice &spool, const PrintSpoolRecord &record)
{
    const QByteArray bytes = record.ToBytes();
    return spool.write(bytes) == bytes.size();
}

// ---- text ----

void CPrintText::SetRect(int left, int top, int right, int bottom)
{
    m_layout.left = left;
    m_layout.top = top;
    m_layout.right = right;
    m_layout.bottom = bottom;
}

int CPrintText::SetFontSize(int points)
{
    const int previous = m_layout.fontSize;
    m_layout.fontSize = points;
    return previous;
}

QString CPrintText::SetFontName(const QString &name)
{
    QString previous = m_layout.fontName;
    m_layout.fontName = name;
    return previous;
}

CPrintText CPrintText::FromRecord(const PrintSpoolRecord &r)
{
    CPrintText t;
    t.m_layout.fontSize = r.fontSize;
    t.m_layout.format = r.format;
    t.m_layout.shading = r.shading;
    t.m_layout.reserved = r.reserved;
    t.m_layout.fontName = r.fontName;
    t.m_layout.text = r.text;
    t.SetRect(r.left, r.top, r.right, r.bottom);
    t.m_layout.scale = r.scale;
    return t;
}

// ---- picture ----

CPrintPicture::CPrintPicture(const CPrintPicture &other)
    : CPrintItem(kPicture), m_left(other.m_left), m_top(other.m_top), m_right(other.m_right),
      m_bottom(other.m_bottom), m_path(other.m_path), m_sizeMode(other.m_sizeMode), m_alignment(other.m_alignment)
{
    load();
}

CPrintPicture &CPrintPicture::operator=(const CPrintPicture &other)
{
    if (this == &other)
        return *this;
    m_image = QImage();
    m_left = other.m_left;
    m_top = other.m_top;
    m_right = other.m_right;
    m_bottom = other.m_bottom;
    m_path = other.m_path;
    m_sizeMode = other.m_sizeMode;
    m_alignment = other.m_alignment;
    load();
    return *this;
}

void CPrintPicture::load()
{
    m_image = QImage();
    if (m_path.isEmpty())
        return;
    m_image = ReadPictureFile(m_path, true);
}

QImage ReadPictureFile(const QString &path, bool autoTransform)
{
    QByteArray bytes;
    if (path.isEmpty() || platform::readRegularFile(path, kMaxPictureBytes, bytes) != platform::FileRead::Ok)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

QString PictureFileProblem(const QString &path)
{
    QFile file;
    platform::FileError error;
    switch (platform::openRegularFile(path, kMaxPictureBytes, file, &error)) {
    case platform::FileRead::Ok:
        break;
    case platform::FileRead::CannotOpen:
        return platform::CannotReadText(path, error);
    case platform::FileRead::NotAFile:
        return Loc("Tipo di file errato");
    case platform::FileRead::TooLarge:
        return Loc("Il file è troppo grande.");
    }
    file.close();
    // Opening is not reading: a file may open and refuse its first byte.
    QByteArray bytes;
    if (platform::readRegularFile(path, kMaxPictureBytes, bytes, &error) == platform::FileRead::CannotOpen)
        return platform::CannotReadText(path, error);
    // Read as it will be printed: a file of no picture is no header picture.
    const QString shown = QDir::toNativeSeparators(path);
    if (bytes.isEmpty())
        return Loc("Il file %1 è vuoto: non è un'immagine.").arg(shown);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (reader.read().isNull()) {
        // The picture's size is in its header: one larger than the reader lets itself
        // hold in memory is a sound file it refuses, not a damaged one.
        const int limit = QImageReader::allocationLimit();
        const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
        if (size.isValid() && limit > 0
            && qint64(size.width()) * size.height() * std::max(depth, 1) / 8 > qint64(limit) * 1024 * 1024)
            return Loc("Il file %1 è un'immagine di %2 x %3 punti: per leggerla servono più dei %4 MB di memoria "
                       "che il lettore di immagini si concede.")
                .arg(shown)
                .arg(size.width())
                .arg(size.height())
                .arg(limit);
        return (reader.error() == QImageReader::UnsupportedFormatError
                    ? Loc("Il file %1 non è un'immagine di un formato conosciuto.")
                    : Loc("Il file %1 non è un'immagine leggibile: i suoi dati sono danneggiati."))
            .arg(shown);
    }
    return {};
}

bool CPrintPicture::SetImageFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    m_path = path;
    load();
    return true;
}

void CPrintPicture::SetRect(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

uint8_t CPrintPicture::SetSizeMode(uint8_t mode)
{
    const uint8_t previous = m_sizeMode;
    m_sizeMode = mode;
    return previous;
}

uint8_t CPrintPicture::SetAlignment(uint8_t align)
{
    const uint8_t previous = m_alignment;
    m_alignment = align;
    return previous;
}

CPrintPicture CPrintPicture::FromRecord(const PrintSpoolRecord &r)
{
    CPrintPicture p;
    p.SetRect(r.left, r.top, r.right, r.bottom);
    p.SetImageFile(r.text);
    return p;
}

// ---- block ----

CPrintBlock::CPrintBlock(const CPrintBlock &other)
{
    *this = other;
}

CPrintBlock &CPrintBlock::operator=(const CPrintBlock &other)
{
    if (this == &other)
        return *this;
    m_elements.clear();
    for (const auto &item : other.m_elements) {
        if (item->GetKind() == CPrintItem::kText)
            m_elements.push_back(std::make_unique<CPrintText>(static_cast<const CPrintText &>(*item)));
        else if (item->GetKind() == CPrintItem::kPicture)
            m_elements.push_back(std::make_unique<CPrintPicture>(static_cast<const CPrintPicture &>(*item)));
    }
    repeatMode = other.repeatMode;
    reserved = other.reserved;
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
    return *this;
}

void CPrintBlock::SetRect(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

bool CPrintBlock::AddText(CPrintText text, uint8_t placement)
{
    text.GetLayout().placement = placement;
    m_elements.push_back(std::make_unique<CPrintText>(std::move(text)));
    return true;
}

bool CPrintBlock::AddPicture(const CPrintPicture &picture)
{
    m_elements.push_back(std::make_unique<CPrintPicture>(picture));
    return true;
}

// ---- table ----

CPrintText PrintTableCell::ToText() const
{
    CPrintText t;
    t.SetFontSize(fontSize);
    t.SetFontName(fontName);
    t.SetText(text);
    t.SetFormat(format);
    t.SetShading(shading);
    t.GetLayout().reserved = reserved;
    t.SetRect(left, top, right, bottom);
    return t;
}

bool CPrintTable::SetColumnCount(uint8_t n)
{
    PrintTableCell cell;
    cell.fontSize = defaultFontSize;
    cell.format = defaultFormat;
    cell.shading = PrintShading::LightGrey;
    m_columns.assign(n, cell);
    m_columnCount = n;
    return true;
}

void CPrintTable::SetPosition(int left, int top, int right)
{
    m_left = left;
    m_top = top;
    m_right = right;
}

bool CPrintTable::SetColumn(const PrintTableCell &cell, int index)
{
    if (index < 0 || index >= int(m_columnCount))
        return false;
    m_columns[size_t(index)] = cell;
    return true;
}

PrintTableCell CPrintTable::GetColumn(int index) const
{
    if (index < 0 || index >= int(m_columnCount))
        return PrintTableCell{};
    return m_columns[size_t(index)];
}

uint8_t CPrintTable::SetPercentWidths(uint8_t on)
{
    const uint8_t previous = m_percentWidths;
    m_percentWidths = on;
    return previous;
}

PrintTableCell *CPrintTable::AddRow()
{
    if (m_columnCount == 0)
        return nullptr;
    m_rows.emplace_back(m_columnCount, PrintTableCell{});
    return m_rows.back().data();
}

void CPrintTable::SetColumnsTop(int y)
{
    for (auto &c : m_columns)
        c.top = y;
}

void CPrintTable::SetFirstColumnLeft(int x)
{
    if (!m_columns.empty())
        m_columns.front().left = x;
}

} // namespace net
