#pragma once
// A device context over QPainter for code that draws with GDI calls: mapping
// modes, logical fonts, text extents and DrawText flags, stock brushes, saved
// states. It draws on a printer (a real one, a PDF file or a print-preview page)
// or on an image; an information context only measures.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPaintDevice;
class QPrinter;

namespace platform {

// Mapping modes (the numbers callers pass).
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// DrawText flags.
constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Stock brushes.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

// Logical-font fields the callers fill.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr unsigned char ANSI_CHARSET = 0;
constexpr unsigned char OUT_STROKE_PRECIS = 3;
constexpr unsigned char CLIP_STROKE_PRECIS = 2;
constexpr unsigned char PROOF_QUALITY = 2;
constexpr unsigned char FIXED_PITCH = 0x01;
constexpr unsigned char VARIABLE_PITCH = 0x02;
constexpr unsigned char FF_ROMAN = 0x10;
constexpr unsigned char FF_SWISS = 0x20;
constexpr unsigned char FF_MODERN = 0x30;

struct LogFont {
    int height = 0; // < 0: character height, > 0: cell height, in logical units
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    unsigned char charSet = ANSI_CHARSET;
    unsigned char outPrecision = 0;
    unsigned char clipPrecision = 0;
    unsigned char quality = 0;
    unsigned char pitchAndFamily = 0;
    QString faceName;

    bool operator==(const LogFont &) const = default;
};

// The QFont a logical font stands for, sized in the units the painter draws in.
QFont FontFromLogFont(const LogFont &font);

// How text is measured. The device context measures with the real font unless a
// measure is installed; tests install fixed metrics so layouts do not depend on
// the fonts of the machine.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // Width and height of text set on one line.
    virtual QSize Extent(const LogFont &font, const QString &text) = 0;
    // The rectangle DrawText with DT_CALCRECT gives: left and top kept, width of
    // the widest line, height of all lines.
    virtual QRect CalcRect(const LogFont &font, const QString &text, const QRect &rect, unsigned flags) = 0;
};

class DeviceContext
{
public:
    enum class Kind { Printer, Preview, Image, Info };

    // Begins painting on a printer (or PDF file, or a preview page when preview).
    explicit DeviceContext(QPrinter *printer, bool preview = false);
    // Begins painting on an image.
    explicit DeviceContext(QImage *image);
    // Measures only: a page of this size in pixels at this resolution. With an
    // orientation (1 portrait, 2 landscape) it stands for a printer's page.
    DeviceContext(QSize pixels, int dpiX, int dpiY, int printerOrientation = 0);
    ~DeviceContext();
    DeviceContext(const DeviceContext &) = delete;
    DeviceContext &operator=(const DeviceContext &) = delete;

    Kind GetKind() const { return m_kind; }
    // Printing means a printer or a print preview.
    bool IsPrinting() const;
    // 1 portrait, 2 landscape for a printer's page; 0 otherwise.
    int GetOrientation() const;
    bool IsPreview() const { return m_kind == Kind::Preview; }
    bool IsValid() const;
    QPrinter *GetPrinter() const { return m_printer; }

    int GetDeviceCaps(int index) const;

    // Ends the current printer page and starts the next one; false elsewhere.
    bool NewPage();
    // Finishes painting (the destructor does it too).
    void End();

    // Mapping.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    QPoint SetWindowOrg(int x, int y);
    QSize SetWindowExt(int cx, int cy);
    QPoint SetViewportOrg(int x, int y);
    QSize SetViewportExt(int cx, int cy);
    QPoint LPtoDP(QPoint p) const;
    QRect LPtoDP(const QRect &r) const;
    QPoint DPtoLP(QPoint p) const;
    QRect DPtoLP(const QRect &r) const;

    // Saved states, as a stack; RestoreDC(-1) pops the last one.
    int SaveDC();
    bool RestoreDC(int saved);

    // Attributes.
    LogFont SelectFont(const LogFont &font); // returns the previous one
    const LogFont &GetFont() const { return m_state.font; }
    int SelectStockBrush(int brush); // returns the previous one
    int SetBkMode(int mode);
    QColor SetBkColor(QColor color);
    QColor SetTextColor(QColor color);
    QColor GetTextColor() const { return m_state.textColor; }

    void SetTextMeasure(TextMeasure *measure) { m_measure = measure; }
    TextMeasure *GetTextMeasure() const { return m_measure; }

    // Text: extent on one line in the selected font; DrawText into a rectangle
    // (DT_CALCRECT adjusts rect instead of drawing) returning the text height;
    // TextOut with (x, y) the top-left corner of the text.
    QSize GetTextExtent(const QString &text);
    int DrawText(const QString &text, QRect &rect, unsigned flags);
    bool TextOut(int x, int y, const QString &text);

    // Shapes and pictures, in logical units. Rectangle excludes its right and
    // bottom edges, filled with the selected brush and framed with the pen.
    bool Rectangle(const QRect &r);
    bool MoveTo(int x, int y);
    bool LineTo(int x, int y);
    bool DrawImage(const QImage &image, const QRect &dest);

    QPainter *GetPainter() { return m_painter.get(); }

private:
    struct State {
        int mapMode = MM_TEXT;
        QPoint windowOrg;
        QSize windowExt{1, 1};
        QPoint viewportOrg;
        QSize viewportExt{1, 1};
        LogFont font;
        int brush = WHITE_BRUSH;
        int bkMode = OPAQUE;
        QColor bkColor = Qt::white;
        QColor textColor = Qt::black;
        QPoint position;
    };

    void beginOn(QPaintDevice *device);
    void applyTransform();
    QTransform transform() const;
    QBrush brushFor(int stock) const;

    Kind m_kind;
    QPrinter *m_printer = nullptr;
    QPaintDevice *m_device = nullptr;
    std::unique_ptr<QPainter> m_painter;
    QSize m_infoSize;
    int m_infoDpiX = 0;
    int m_infoDpiY = 0;
    int m_infoOrientation = 0;
    State m_state;
    std::vector<State> m_saved;
    TextMeasure *m_measure = nullptr;
};

} // namespace platform
