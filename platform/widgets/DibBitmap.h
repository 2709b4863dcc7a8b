#pragma once
// A device-independent bitmap in one memory block (header, colour table, pixel
// rows bottom-up) filled by index and drawn into any painter, and a buffered
// painter that copies its drawing to the target in one step.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

class CDibBitmap
{
public:
    static constexpr int kHeaderSize = 40;

    CDibBitmap() = default;
    virtual ~CDibBitmap();
    CDibBitmap(const CDibBitmap &) = delete;
    CDibBitmap &operator=(const CDibBitmap &) = delete;

    void Free();
    // The block, or null when the sizes are unusable or too large.
    uchar *Allocate(int width, int height, int bitsPerPixel);
    uchar *PixelData();
    const uchar *Block() const { return m_block.isEmpty() ? nullptr : reinterpret_cast<const uchar *>(m_block.constData()); }
    int BlockSize() const { return int(m_block.size()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int RowStride() const { return m_rowStride; }
    int Colours() const { return m_colours; }
    int ImageSize() const { return m_rowStride * m_height; }

    void TintColourTable(quint32 colour, int percent);
    void SetColourEntry(int index, int red, int green, int blue);
    void FillPixels(int value);
    void PutPixel(int x, int y, int index);
    // Draws the pixels at (x, y). The colour table is taken at the first draw.
    void BlitTo(QPainter *painter, int x, int y);

private:
    uchar *colourTable();
    bool makeSection();

    QByteArray m_block;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_rowStride = 0;
    int m_colours = 0;
    QImage m_section; // made at the first draw
    bool m_sectionTried = false;
};

// Collects a drawing off screen and copies the rectangle to the target when it
// goes; a printer target is drawn on directly. Draw with painter(), in the
// target's coordinates.
class CMemoryDC
{
public:
    CMemoryDC(QPainter *target, const QRect &rect = QRect());
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC &) = delete;
    CMemoryDC &operator=(const CMemoryDC &) = delete;

    QPainter *painter() { return m_buffered ? &m_painter : m_target; }
    bool IsBuffered() const { return m_buffered; }
    QRect Rect() const { return m_rect; }

private:
    QPainter *m_target;
    QRect m_rect;
    QImage m_bitmap;
    QPainter m_painter;
    bool m_buffered = false;
};
