#pragma once
// The value objects a printed report is made of: texts, pictures, blocks of
// them (page headers and footers) and tables; and the spool record the engine
// writes for every placed text or picture.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace net {

class CPrintReport;
struct PrintPageContext;

// Format flags of a text.
namespace PrintFormat {
constexpr int Bold = 0x001;
constexpr int Italic = 0x002;
constexpr int Underline = 0x004;
constexpr int StrikeOut = 0x008;
constexpr int Box = 0x010;
constexpr int Left = 0x020;
constexpr int Right = 0x040;
constexpr int Center = 0x080;
constexpr int ExpandTabs = 0x100;
constexpr int SingleLine = 0x200;
constexpr int NoClip = 0x400;
constexpr int VCenter = 0x800;
} // namespace PrintFormat

// Shading codes of a boxed text.
namespace PrintShading {
constexpr int Grey = 1;
constexpr int LightGrey = 2;
constexpr int DarkGrey = 4;
constexpr int Black = 8;
constexpr int White = 16;
} // namespace PrintShading

// Placement of a text or table: own position, next line, same line.
namespace PrintPlacement {
constexpr uint8_t Own = 0;
constexpr uint8_t NextLine = 1;
constexpr uint8_t SameLine = 2;
} // namespace PrintPlacement

// How a boxed text is painted for a shading code: the stock brush of the first
// of 1, 2, 4, 16, 8 that is set; a transparent background with any of 2, 4, 8,
// 16; white text with 4 or 8.
struct PrintShadingStyle {
    int brush;
    bool transparent;
    bool whiteText;
};
PrintShadingStyle ResolveShading(int shading);
// The DrawText flags of a text's format flags.
unsigned DrawTextFlags(int format);
// Rounded a * b / c, as the font height is computed (-1 for c == 0).
int MulDiv(int a, int b, int c);

inline const QString kDefaultPrintFont = QStringLiteral("Times New Roman");

// One record of the spool file: 1328 bytes, little-endian, no header.
struct PrintSpoolRecord {
    static constexpr int kSize = 1328;
    static constexpr int kFontNameSize = 256;
    static constexpr int kTextSize = 1024;
    // Bounds of what a record read back may hold: a damaged spool must not make
    // the print pass overflow. Far beyond any page of any printer.
    static constexpr int32_t kMaxCoordinate = 1 << 20;
    static constexpr int32_t kMaxFontSize = 1638;

    uint8_t kind = 0; // 0 text, 1 picture
    int32_t page = 0;
    int32_t fontSize = 0;
    int32_t format = 0;
    int32_t shading = 0;
    int32_t reserved = 0;
    QString fontName;
    QString text; // or the picture's file path, kept as the file system's bytes
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    double scale = 0.0;

    // Strings too long for their field are cut, keeping the NUL.
    QByteArray ToBytes() const;
    // Empty when data is not one whole record. Rectangle edges and the font size
    // are bounded (kMaxCoordinate, kMaxFontSize).
    static std::optional<PrintSpoolRecord> FromBytes(const QByteArray &data);
    // The bytes a picture record holds for a path.
    static QByteArray PictureBytes(const QString &path);
    QRect Rect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
};

// Appends one record; false when the device refuses the write.
bool AppendSpoolRecord(QIODevice &spool, const PrintSpoolRecord &record);

class CPrintItem
{
public:
    static constexpr uint8_t kText = 0;
    static constexpr uint8_t kPicture = 1;
    explicit CPrintItem(uint8_t kind) : m_kind(kind) {}
    virtual ~CPrintItem() = default;
    uint8_t GetKind() const { return m_kind; }

protected:
    CPrintItem(const CPrintItem &) = default;
    CPrintItem &operator=(const CPrintItem &) = default;
    uint8_t m_kind;
};

// The part of a text from its font size onward, which the engine moves.
struct PrintTextLayout {
    int fontSize = 10;
    int format = PrintFormat::Left;
    int shading = 0;
    int reserved = 0;
    QString fontName = kDefaultPrintFont;
    QString text;
    int left = 0, top = 0, right = 0, bottom = 0; // right/bottom: 0 from the extent, -1 the page edge
    uint8_t placement = PrintPlacement::Own;
    double scale = 1.0;
    int oddPageFormat = PrintFormat::Left;
    int evenPageFormat = PrintFormat::Left;
};

class CPrintText : public CPrintItem
{
public:
    CPrintText() : CPrintItem(kText) {}
    CPrintText(const CPrintText &) = default;
    CPrintText &operator=(const CPrintText &) = default;
    ~CPrintText() override = default;

    void SetText(const QString &text) { m_layout.text = text; }
    void SetRect(int left, int top, int right, int bottom);
    int SetFontSize(int points);
    QString SetFontName(const QString &name);
    void SetFormat(int flags) { m_layout.format = flags; }
    void SetShading(int code) { m_layout.shading = code; }
    void SetOddPageFormat(int flags) { m_layout.oddPageFormat = flags; }
    void SetEvenPageFormat(int flags) { m_layout.evenPageFormat = flags; }
    PrintTextLayout &GetLayout() { return m_layout; }
    const PrintTextLayout &GetLayout() const { return m_layout; }

    // Layout pass: places the text and fills its record (page left to the caller).
    PrintSpoolRecord MeasureRecord(PrintPageContext &ctx);
    // Print pass: draws a text rebuilt from a record.
    void Draw(PrintPageContext &ctx);
    // The rectangle the text would take, with nothing written or drawn.
    QRect CalcRect(PrintPageContext &ctx);

    static CPrintText FromRecord(const PrintSpoolRecord &record);

    uint8_t pageNumberStyle = 0;
    int pageNumberFlag = 0; // nonzero: the text is a caption the page number is appended to

private:
    PrintTextLayout m_layout;
};

// The picture printed at the head of the pages, read as a regular file no longer
// than kMaxPictureBytes; a file Qt cannot read, or none, gives no image.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
QImage ReadPictureFile(const QString &path, bool autoTransform = false);
// Why the picture at path cannot be read (the system's reason; a file of no
// picture's kind or size; an empty file, one that is no picture or a damaged
// one), translated; empty when it is read as a picture.
QString PictureFileProblem(const QString &path);

class CPrintPicture : public CPrintItem
{
public:
    CPrintPicture() : CPrintItem(kPicture) {}
    // Copies load the image again from the copied path.
    CPrintPicture(const CPrintPicture &other);
    CPrintPicture &operator=(const CPrintPicture &other);
    ~CPrintPicture() override = default;

    // False for an empty path (the image stays); otherwise true, even when the
    // file cannot be read (the picture then draws nothing).
    bool SetImageFile(const QString &path);
    QString GetImageFile() const { return m_path; }
    bool HasImage() const { return !m_image.isNull() && m_image.width() > 0 && m_image.height() > 0; }
    const QImage &GetImage() const { return m_image; }
    void SetRect(int left, int top, int right, int bottom);
    QRect GetRect() const { return QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1)); }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    uint8_t SetSizeMode(uint8_t mode);
    uint8_t GetSizeMode() const { return m_sizeMode; }
    uint8_t SetAlignment(uint8_t align);
    uint8_t GetAlignment() const { return m_alignment; }

    // Layout pass: places the picture and appends its record; false (nothing
    // written) when it has no readable image or the write fails.
    bool LayoutRecord(QIODevice &spool, PrintPageContext &ctx);
    // Print pass: draws a picture rebuilt from a record.
    bool Draw(PrintPageContext &ctx);

    static CPrintPicture FromRecord(const PrintSpoolRecord &record);

private:
    void load();

    QImage m_image;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    QString m_path;
    uint8_t m_sizeMode = 0;
    uint8_t m_alignment = 0;
};

class CPrintBlock
{
public:
    CPrintBlock() = default;
    CPrintBlock(const CPrintBlock &other);
    CPrintBlock &operator=(const CPrintBlock &other);
    virtual ~CPrintBlock() = default;

    void SetRect(int left, int top, int right, int bottom);
    bool AddText(CPrintText text, uint8_t placement);
    bool AddPicture(const CPrintPicture &picture);
    void ClearElements() { m_elements.clear(); }
    const std::vector<std::unique_ptr<CPrintItem>> &Elements() const { return m_elements; }

    // Writes every element on the current page; blocks never break pages.
    bool Write(QIODevice &spool, PrintPageContext &ctx);
    // Height of the block: the sum of its texts' heights.
    int Measure(PrintPageContext &ctx);

    uint8_t repeatMode = 1; // 1 only where added, 2 every page (as a header)
    int reserved = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

private:
    // A text of the block moved into the block's rectangle.
    CPrintText placeText(const CPrintText &text) const;

    std::vector<std::unique_ptr<CPrintItem>> m_elements;
};

struct PrintTableCell {
    int fontSize = 10;
    QString fontName = kDefaultPrintFont;
    QString text;
    int format = PrintFormat::Box | PrintFormat::Left;
    int shading = PrintShading::White;
    int reserved = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // a header's right: percent of the width when asked

    CPrintText ToText() const;
};

class CPrintTable
{
public:
    CPrintTable() = default;
    CPrintTable(const CPrintTable &) = default;
    CPrintTable &operator=(const CPrintTable &) = default;
    virtual ~CPrintTable() = default;

    bool SetColumnCount(uint8_t n);
    uint8_t GetColumnCount() const { return m_columnCount; }
    void SetPosition(int left, int top, int right);
    bool SetColumn(const PrintTableCell &cell, int index);
    PrintTableCell GetColumn(int index) const;
    uint8_t SetPercentWidths(uint8_t on);
    // The new row's cells, owned by the table; null without columns.
    PrintTableCell *AddRow();
    void ClearRows() { m_rows.clear(); }
    int GetRowCount() const { return int(m_rows.size()); }
    std::vector<PrintTableCell> &GetColumns() { return m_columns; }
    void SetColumnsTop(int y);
    void SetFirstColumnLeft(int x);

    // Writes the header row and the rows, breaking pages through the report.
    bool Write(QIODevice &spool, PrintPageContext &ctx, CPrintReport &report);
    int LayoutHeader(PrintPageContext &ctx, QIODevice &spool, CPrintReport &report,
                     const std::vector<QRect> &savedHeader, bool afterBreak = false);
    static int MeasureRow(PrintPageContext &ctx, std::vector<PrintTableCell> &cells);

    int defaultFontSize = 10;
    int defaultFormat = PrintFormat::Box | PrintFormat::Left;

private:
    std::vector<std::vector<PrintTableCell>> m_rows;
    std::vector<PrintTableCell> m_columns;
    int m_left = 0, m_top = 0, m_right = 0;
    uint8_t m_columnCount = 0;
    uint8_t m_percentWidths = 0;
    // The header was too tall for a page: printed once, clipped, and not repeated.
    bool m_headerClipped = false;
};

} // namespace net
