#pragma once
// One device of the lamp field (extension, line, intercom device or paging): its
// fixed identity, the settings read from the exchange, and the lamp state, call
// slot, partner and call timer that the status dumps drive.
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>
#include <array>

enum LampState : unsigned char {
    LAMP_IDLE = 0,
    LAMP_RED = 1,
    LAMP_RED_TIMED = 2,
    LAMP_GREEN = 3,
    LAMP_BLINKING = 4,
};

enum DeviceKind : unsigned char {
    KIND_DTMF_PHONE = 0,
    KIND_DIRECTOR_PHONE = 1,
    KIND_FAX = 2,
    KIND_ANSWERING_MACHINE = 3,
    KIND_OPERATOR = 4,
    KIND_DOOR_PHONE = 5,
    KIND_BELL = 6,
    KIND_PAGING = 7,
    KIND_LINE = 8,
    KIND_KTS_PHONE = 9,
};

constexpr int kLampStates = 5;
constexpr int kDeviceKinds = 10;
using BitmapIds = std::array<int, kLampStates>;

// Picture resource of every kind (row) in every lamp state (column).
const std::array<BitmapIds, kDeviceKinds> &LampIconTable();
// The Italian caption of a kind as the tooltip shows it (untranslated); empty for
// a value that is no kind.
QString DeviceKindCaption(int kind, bool privateLine = false);

// Label colours of the lamp field; grey marks a state not known.
enum LabelColour : int { LABEL_WHITE = 0, LABEL_RED = 1, LABEL_GREEN = 2, LABEL_GREY = 3 };

// What one drawing pass of a device puts on the screen; the lamp field paints it.
struct LampDrawing
{
    bool draw = false;        // false: nothing to paint this time
    int rectIndex = 0;        // the layout rectangle used (0 to 3)
    QRect rect;
    bool picture = false;     // a 20 x 20 picture at the rectangle's top-left corner
    bool unknown = false;     // the picture greyed: the exchange does not tell the state
    int bitmapId = 0;         // the picture shown (the idle one in the dark blink phase)
    QRect labelRect;          // 20 x 10, number centred in black on labelColour
    int labelColour = LABEL_WHITE;
    QString label;
};

class QPainter;

class CLampDevice
{
public:
    static constexpr unsigned char kFree = 0xFF;
    static constexpr int kDndSources = 14;
    static constexpr int kLabelWidth = 20;
    static constexpr int kLabelHeight = 10;
    static constexpr int kPictureSize = 20;

    CLampDevice() = default;
    CLampDevice(unsigned char code, unsigned char group, unsigned char portIndex, const QString &number,
                unsigned char kind);

    // Identity.
    unsigned char GetCode() const { return m_code; }
    void SetCode(unsigned char v) { m_code = v; }
    unsigned char GetPortIndex() const { return m_portIndex; }
    void SetPortIndex(unsigned char v) { m_portIndex = v; }
    QString GetNumber() const { return m_number; }
    void SetNumber(const QString &v) { m_number = v; }
    unsigned char GetGroup() const { return m_group; }
    void SetGroup(unsigned char v) { m_group = v; }
    unsigned char GetKind() const { return m_kind; }
    void SetKind(unsigned char v) { m_kind = v; }
    // Takes the picture row of the current kind from the icon table.
    void LoadBitmapIds();
    const BitmapIds &GetBitmapIds() const { return m_bitmapIds; }

    // Settings read from the exchange.
    QString GetName() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    bool IsPresent() const { return m_present != 0; }
    void SetPresent(bool v) { m_present = v ? 1 : 0; }
    bool GetDndActive() const { return m_dndActive != 0; }
    void SetDndActive(bool v) { m_dndActive = v ? 1 : 0; }
    bool GetDndSource(int i) const;
    void SetDndSource(int i, bool v);
    // Tri-state: -1 until any of the three is written, then 0 or 1.
    int GetWarningTone() const { return m_ringToneKnown ? m_warningTone : -1; }
    int GetNightRing() const { return m_ringToneKnown ? m_nightRing : -1; }
    int GetDayRing() const { return m_ringToneKnown ? m_dayRing : -1; }
    void SetWarningTone(bool v) { m_warningTone = v ? 1 : 0; m_ringToneKnown = 1; }
    void SetNightRing(bool v) { m_nightRing = v ? 1 : 0; m_ringToneKnown = 1; }
    void SetDayRing(bool v) { m_dayRing = v ? 1 : 0; m_ringToneKnown = 1; }
    // Lines.
    int GetLineOption() const { return m_lineOption; }
    void SetLineOption(int v) { m_lineOption = v; }
    bool IsPrivateLine() const { return m_privateLine != 0; }
    void SetPrivateLine(bool v) { m_privateLine = v ? 1 : 0; }
    bool IsLineEnabled() const { return m_lineEnabled != 0; }
    void SetLineEnabled(bool v) { m_lineEnabled = v ? 1 : 0; }
    // 0 none, 1 fax, 2 DISA, 3 DISA and fax.
    unsigned char GetWeekendService() const { return m_weekendService; }
    unsigned char GetNightService() const { return m_nightService; }
    unsigned char GetDayService() const { return m_dayService; }
    void SetWeekendService(unsigned char v) { m_weekendService = v; }
    void SetNightService(unsigned char v) { m_nightService = v; }
    void SetDayService(unsigned char v) { m_dayService = v; }
    bool IsLineSettingsKnown() const { return m_lineSettingsKnown != 0; }
    void SetLineSettingsKnown(bool v) { m_lineSettingsKnown = v ? 1 : 0; }

    // What the status dumps drive.
    unsigned char GetLampState() const { return m_lampState; }
    // Raw setter; SetState applies the timer rules.
    void SetLampState(unsigned char v) { m_lampState = v; }
    void SetState(unsigned char s);
    // The connected device, as the state just set allows it.
    void SetValue(unsigned char v);
    unsigned char GetConnectedDevice() const { return m_connected; }
    void SetConnectedDevice(unsigned char v) { m_connected = v; }
    unsigned char GetCallSlot() const { return m_callSlot; }
    void SetCallSlot(unsigned char v) { m_callSlot = v; }
    QString GetStatusText() const { return m_statusText; }
    void SetStatusText(const QString &v) { m_statusText = v; }
    // Devices waiting on this one (two slots; kFree is empty).
    bool AddWaiting(unsigned char code);
    void ClearWaiting();
    bool HasWaiting() const { return m_waiting[0] != kFree; }
    unsigned char GetWaiting(int slot) const { return (slot == 0 || slot == 1) ? m_waiting[size_t(slot)] : kFree; }
    // Ends whatever call the device was in: idle, no slot, partner, waiting or text.
    void ClearCall();
    // False while the exchange cannot be asked: the lamp is shown as unknown.
    bool IsStateKnown() const { return m_stateKnown; }
    void SetStateKnown(bool known);

    // Call timer: advanced one second per Tick while it runs.
    void Tick();
    // Hours, minutes and seconds of the call (wraps after a day).
    QTime GetElapsed() const;
    int GetElapsedSeconds() const { return m_elapsed; }
    // Two parties of one call show one time.
    void SetElapsedSeconds(int seconds) { m_elapsed = ((seconds % 86400) + 86400) % 86400; }
    bool IsTimerRunning() const { return m_timerRunning != 0; }
    bool IsRestartArmed() const { return m_restartArmed != 0; }

    // Drawing inputs, set by the lamp field.
    void SetBlinkPhase(int v) { m_blinkPhase = v; }
    int GetBlinkPhase() const { return m_blinkPhase; }
    void SetLayoutFlag(int v) { m_layoutFlag = v; }
    int GetLayoutFlag() const { return m_layoutFlag; }
    void SetLabelOnly(int v) { m_labelOnly = v; }
    int GetLabelOnly() const { return m_labelOnly; }
    void SetLayoutRect(int index, const QRect &r);
    QRect GetLayoutRect(int index) const;
    // What the call tile's label under this device shows next (0-3 time, 4-6 name);
    // kept here so it survives the rebuilding of the tiles.
    int GetLabelPhase() const { return m_labelPhase; }
    void SetLabelPhase(int v) { m_labelPhase = v; }
    int GetLastBitmapDrawn() const { return m_lastBitmap; }
    // 0 makes the next pass draw an idle device again.
    void SetLastBitmapDrawn(int id) { m_lastBitmap = id; }
    // One drawing pass: decides what to paint and remembers the picture.
    LampDrawing PrepareDraw();
    // One drawing pass painted: number label and, unless label-only, the picture.
    void Draw(QPainter &painter);
    // The number in black on a band of a label colour (other values: no band), bold
    // Arial of the point size, centred on one line; the band is the label's width,
    // or the text's when sizeToText. Returns the band drawn.
    static QRect DrawLabel(QPainter &painter, const QString &text, const QRect &rect, int colour,
                           int pointSize = 7, bool sizeToText = false);
    // The picture at a point, at its own size when size is empty; the size drawn.
    static QSize DrawBitmap(QPainter &painter, int bitmapId, const QPoint &at, QSize size = {});

private:
    int m_blinkPhase = 0;
    int m_layoutFlag = 0;
    int m_labelOnly = 0;
    unsigned char m_group = 0;
    std::array<unsigned char, 2> m_waiting{kFree, kFree};
    unsigned char m_connected = 0;
    int m_elapsed = 0; // seconds since 00:00:00
    int m_dndActive = 0;
    std::array<unsigned char, kDndSources> m_dndSources{};
    int m_lineOption = 0;
    int m_privateLine = 0;
    int m_lineEnabled = 1;
    unsigned char m_weekendService = 0;
    unsigned char m_nightService = 0;
    unsigned char m_dayService = 0;
    int m_lineSettingsKnown = 0;
    BitmapIds m_bitmapIds{};
    int m_lastBitmap = 0;
    int m_restartArmed = 0;
    std::array<QRect, 4> m_layoutRects{};
    int m_timerRunning = 0;
    int m_warningTone = 1;
    int m_ringToneKnown = 0;
    int m_nightRing = 0;
    int m_dayRing = 1;
    int m_present = 0;
    QString m_name;
    QString m_statusText;
    QString m_number;
    unsigned char m_kind = 0;
    unsigned char m_code = 0;
    unsigned char m_portIndex = 0;
    unsigned char m_lampState = LAMP_IDLE;
    unsigned char m_callSlot = kFree;
    int m_labelPhase = 0;
    bool m_stateKnown = true;
};
