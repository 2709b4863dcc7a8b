#include "platform/widgets/DibBitmap.h"

#include <QPaintDevice>
#include <cstring>

namespace {
// Bitmaps beyond this size are refused rather than allocated.
constexpr qint64 kMaxBlock = 256 * 1024 * 1024;

void putLE32(uchar *p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}
void putLE16(uchar *p, quint16 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
} // namespace

CDibBitmap::~CDibBitmap()
{
    Free();
}

void CDibBitmap::Free()
{
    m_section = QImage();
    m_sectionTried = false;
    m_block.clear();
    m_width = m_height = m_bitsPerPixel = m_rowStride = m_colours = 0;
}

uchar *CDibBitmap::Allocate(int width, int height, int bitsPerPixel)
{
    Free();
    if (width <= 0 || height <= 0)
        return nullptr;
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return nullptr;
    }
    const qint64 stride = ((qint64(width) * bitsPerPixel + 31) / 32) * 4;
    const int colours = bitsPerPixel == 1 ? 2 : bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
    const qint64 imageSize = stride * height;
    const qint64 total = kHeaderSize + 4 * colours + imageSize;
    if (total > kMaxBlock)
        return nullptr;
    m_block = QByteArray(int(total), Qt::Uninitialized);
    if (m_block.size() != total) {
        m_block.clear();
        return nullptr;
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_rowStride = int(stride);
    m_colours = colours;
    auto *h = reinterpret_cast<uchar *>(m_block.data());
    std::memset(h, 0, kHeaderSize);
    putLE32(h, kHeaderSize);
    putLE32(h + 4, quint32(width));
    putLE32(h + 8, quint32(height));
    putLE16(h + 12, 1);
    putLE16(h + 14, quint16(bitsPerPixel));
    putLE32(h + 16, 0);
    putLE32(h + 20, quint32(imageSize));
    return h;
}

uchar *CDibBitmap::colourTable()
{
    if (m_block.isEmpty() || m_colours == 0)
        return nullptr;
    return reinterpret_cast<uchar *>(m_block.data()) + kHeaderSize;
}

uchar *CDibBitmap::PixelData()
{
    if (m_block.isEmpty())
        return nullptr;
    return reinterpret_cast<uchar *>(m_block.data()) + kHeaderSize + 4 * m_colours;
}

void CDibBitmap::TintColourTable(quint32 colour, int percent)
{
    uchar *table = colourTable();
    if (!table)
        return;
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    const int channel[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    for (int i = 0; i < m_colours; ++i) {
        uchar *e = table + 4 * i; // blue, green, red, 0
        for (int c = 0; c < 3; ++c)
            e[c] = uchar((channel[c] * percent + e[c] * (100 - percent)) / 100);
    }
}

void CDibBitmap::SetColourEntry(int index, int red, int green, int blue)
{
    uchar *table = colourTable();
    const int i = index & 0xFF;
    if (!table || i >= m_colours)
        return;
    table[4 * i] = uchar(blue);
    table[4 * i + 1] = uchar(green);
    table[4 * i + 2] = uchar(red);
    table[4 * i + 3] = 0;
}

void CDibBitmap::FillPixels(int value)
{
    if (uchar *p = PixelData())
        std::memset(p, value & 0xFF, size_t(ImageSize()));
}

void CDibBitmap::PutPixel(int x, int y, int index)
{
    if (m_bitsPerPixel != 8 || !colourTable() || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return;
    PixelData()[qint64(m_height - y - 1) * m_rowStride + x] = uchar(index);
}

bool CDibBitmap::makeSection()
{
    m_sectionTried = true;
    QImage::Format format = QImage::Format_Invalid;
    switch (m_bitsPerPixel) {
    case 1: format = QImage::Format_Mono; break;
    case 4: // Qt has no 4-bit image: the section holds one byte per pixel
    case 8: format = QImage::Format_Indexed8; break;
    case 16: format = QImage::Format_RGB555; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    }
    m_section = QImage(m_width, m_height, format);
    if (m_section.isNull())
        return false;
    if (const uchar *table = colourTable()) {
        QVector<QRgb> colours(m_colours);
        for (int i = 0; i < m_colours; ++i)
            colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
        m_section.setColorTable(colours);
    }
    return true;
}

void CDibBitmap::BlitTo(QPainter *painter, int x, int y)
{
    if (!painter || m_block.isEmpty())
        return;
    if (!m_sectionTried && !makeSection())
        m_section = QImage();
    if (m_section.isNull())
        return;
    const uchar *pixels = PixelData();
    const int copy = std::min<qsizetype>(m_rowStride, m_section.bytesPerLine());
    for (int row = 0; row < m_height; ++row) {
        const uchar *src = pixels + qint64(m_height - row - 1) * m_rowStride;
        uchar *dst = m_section.scanLine(row);
        if (m_bitsPerPixel == 4) {
            for (int col = 0; col < m_width; ++col)
                dst[col] = (col & 1) ? (src[col / 2] & 0x0F) : (src[col / 2] >> 4);
        } else {
            std::memcpy(dst, src, size_t(copy));
        }
    }
    painter->drawImage(x, y, m_section);
}

CMemoryDC::CMemoryDC(QPainter *target, const QRect &rect)
    : m_target(target)
{
    if (!target || !target->device())
        return;
    m_rect = rect.isNull() ? target->clipBoundingRect().toAlignedRect() : rect;
    if (m_rect.isEmpty())
        m_rect = QRect(QPoint(0, 0), QSize(target->device()->width(), target->device()->height()));
    if (target->device()->devType() == QInternal::Printer || m_rect.isEmpty())
        return;
    const qreal dpr = target->device()->devicePixelRatioF();
    m_bitmap = QImage(m_rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    if (m_bitmap.isNull())
        return;
    m_bitmap.setDevicePixelRatio(dpr);
    m_bitmap.fill(Qt::transparent);
    m_painter.begin(&m_bitmap);
    m_painter.setFont(target->font());
    m_painter.translate(-m_rect.topLeft());
    m_buffered = true;
}

CMemoryDC::~CMemoryDC()
{
    if (!m_buffered)
        return;
    m_painter.end();
    m_target->drawImage(m_rect.topLeft(), m_bitmap);
}
