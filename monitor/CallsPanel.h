#pragma once
// The calls panel without its window: up to 16 call tiles, each showing the two or
// three parties of one call slot as pictures joined by lines along which a marker
// runs, with a label under each party alternating the call's time and the party's
// name. The panel is drawn into a screen-sized picture once per dump; markers and
// labels are drawn straight onto the window's surface between dumps.
#include "platform/core/TooltipTools.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class CClampIniFile;
class CDeviceTable;
class CLampDevice;
class QPainter;

// The list beside the panel (the calls bar).
class ICallsList
{
public:
    virtual ~ICallsList() = default;
    virtual void AddCall(const CLampDevice &device) = 0;
    virtual void ClearCalls() = 0;
};

// What the tiles draw on and read.
struct CallsPanelContext {
    CDeviceTable *table = nullptr;
    CClampIniFile *settings = nullptr;
    QImage *surface = nullptr;            // the window's pixels
    platform::TooltipTools *tools = nullptr;
    ICallsList *callsList = nullptr;      // null while the calls bar does not exist
    std::function<void(const QRect &)> changed; // a part of the surface was drawn
};

// The "Numero" column: the status text, masked when the calls-panel mode is 2.
QString CallsListNumber(const QString &status, int callsPanelMode);

class CDotRunner
{
public:
    static constexpr int kBlock = 4;

    explicit CDotRunner(CallsPanelContext *context) : m_context(context) {}
    void SetRange(int x1, int y1, int x2, int y2);
    // Inverts the block at the position (not on the first step), then moves on,
    // turning back once past an end.
    void Step();

    QPoint Position() const { return m_pos; }
    int Direction() const { return m_direction; }
    bool IsHorizontal() const { return m_horizontal; }
    QRect Block() const { return QRect(m_pos, QSize(kBlock, kBlock)); }

private:
    CallsPanelContext *m_context;
    QPoint m_start;
    QPoint m_end;
    QPoint m_pos;
    int m_direction = 1;
    bool m_horizontal = false;
    bool m_firstStep = true;
};

class CTimeLabel
{
public:
    // clip: the tile's columns, which a long name does not leave.
    CTimeLabel(CallsPanelContext *context, CLampDevice *device, const QRect &rect, int pointSize,
               const QRect &clip = {})
        : m_context(context), m_device(device), m_rect(rect), m_clip(clip), m_pointSize(pointSize) {}
    // Shows the call time or the party's name, as the device's phase says; with
    // advance the phase moves on (once a second).
    void Draw(bool advance);
    QRect Rect() const { return m_rect; }
    int PointSize() const { return m_pointSize; }
    QString LastText() const { return m_lastText; }

private:
    CallsPanelContext *m_context;
    CLampDevice *m_device;
    QRect m_rect;
    QRect m_clip;
    int m_pointSize = 7;
    int m_lastWidth = 0;
    QString m_lastText;
};

class CCallTile
{
public:
    static constexpr int kParties = 3;
    static constexpr double kLabelFactor = 0.2222222222222222;

    struct Party {
        unsigned char code = 0xFF;
        unsigned char state = 0;
        QString number;
        QString name;
        QString status;
        unsigned char connected = 0xFF;
    };

    void Bind(CallsPanelContext *context) { m_context = context; }
    void SetGeometry(int x, int y, int width, int height);
    QRect Geometry() const { return QRect(m_x, m_y, m_width, m_height); }
    // The party's cell in view coordinates for the tile's current party count.
    QRect PartyCell(int party) const;

    // False when the device does not join (not talking, tile full, no device).
    bool AddParty(CLampDevice *device);
    void Clear();
    void ClearWaitingSlots();
    // The tile into the panel picture (nothing with fewer than two parties).
    void Draw(QPainter &panel);
    void Animate();
    void DrawTimeLabels(bool advance);

    int GetPartyCount() const { return m_count; }
    bool IsActive() const { return m_active; }
    const Party &GetParty(int i) const { return m_parties[size_t(i)]; }
    const CDotRunner *Marker(int i) const { return m_markers[size_t(i)].get(); }
    const CTimeLabel *Label(int i) const { return m_labels[size_t(i)].get(); }

    // A party's tooltip; empty for no device.
    static QString BuildPartyTooltip(const CDeviceTable &table, const CLampDevice *device);
    // The numbers and time labels: bold Arial, black on white (red when highlight);
    // the rectangle becomes the text's when sizeToText. The band drawn.
    static QRect DrawLabel(QPainter &painter, const QString &text, QRect rect, int pointSize, bool highlight,
                           bool sizeToText, bool centred = false);
    // A picture stretched to the size (its own for 0), through its transparency or
    // over white; the size drawn (0 x 0 for an unknown picture). measureOnly draws nothing.
    static QSize DrawBitmap(QPainter &painter, int x, int y, int bitmapId, int width, int height, bool transparent,
                            bool measureOnly = false);

private:
    void addTools();
    void removeTools(int parties);
    std::unique_ptr<CTimeLabel> newLabel(int party, CLampDevice *device);

    CallsPanelContext *m_context = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_thirdWidth = 0, m_thirdHeight = 0;
    std::array<QRect, 2> m_twoCells{};
    std::array<QRect, 3> m_threeCells{};
    int m_count = 0;
    bool m_active = false;
    std::array<Party, kParties> m_parties{};
    std::array<std::unique_ptr<CDotRunner>, kParties> m_markers;
    std::array<std::unique_ptr<CTimeLabel>, kParties> m_labels;
};

class CCallsPanel
{
public:
    static constexpr int kTiles = 16;
    static constexpr int kSlots = 16;
    static constexpr int kFirstRow = 20;
    enum : int { TimerAnimate = 6, TimerTick = 10, kAnimateMs = 500, kTickMs = 1000 };

    CCallsPanel(CDeviceTable &table, CClampIniFile &settings);
    ~CCallsPanel();

    // Builds the panel picture and the surface at the screen's size (white) and
    // binds the tiles; the panel is ready afterwards.
    void Initialize(QSize screen);
    bool IsReady() const { return m_ready; }
    void SetCallsList(ICallsList *list) { m_context.callsList = list; }
    void SetChangedCallback(std::function<void(const QRect &)> fn) { m_context.changed = std::move(fn); }

    // Places the tiles in rows for a client width, then rebuilds.
    void LayoutTiles(int clientWidth);
    // Tile k shows the k-th call slot that has devices; drawn into the panel picture.
    void RedrawCalls();
    // What the window shows after an invalidation: the panel, then the time labels.
    void Paint();
    // Timer 6: the markers move.
    void Animate();
    // Timer 10: every call timer advances a second and the labels are drawn.
    void Tick();
    // A dump begins: the waiting slots of the tiles' devices are freed.
    void ClearWaitingSlots();

    const QImage &Panel() const { return m_panel; }
    const QImage &Surface() const { return m_surface; }
    platform::TooltipTools &Tools() { return m_tools; }
    CCallTile &Tile(int i) { return m_tiles[size_t(i)]; }

private:
    CallsPanelContext m_context;
    CDeviceTable &m_table;
    QImage m_panel;
    QImage m_surface;
    platform::TooltipTools m_tools;
    std::array<CCallTile, kTiles> m_tiles;
    bool m_ready = false;
};
