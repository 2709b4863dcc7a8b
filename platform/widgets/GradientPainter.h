#pragma once
// Gradient fills in colour runs, the progress model painted with them, and the
// progress bar control of the transfer dialogs.
#include "platform/widgets/ColorRef.h"
#include "platform/ui/WindowTimers.h"

#include <QFont>
#include <QRect>
#include <QVector>
#include <QWidget>
#include <initializer_list>

class QPainter;

struct ColourRun {
    controls::COLORREF colour = 0;
    int width = 0;
    bool operator==(const ColourRun &o) const { return colour == o.colour && width == o.width; }
};
using ColourRunList = QVector<ColourRun>;

class CGradientPainter
{
public:
    // No step limit (true-colour devices).
    static constexpr unsigned kUnlimitedSteps = 0xFFFFFFFFu;
    // Steps of a gradient on a palette device.
    static constexpr unsigned kPaletteSteps = 236;

    CGradientPainter();
    virtual ~CGradientPainter();

    // The stops, first to last; at least one colour. The segments share the length equally.
    void SetColors(std::initializer_list<controls::COLORREF> colours);
    void SetColors(const QVector<controls::COLORREF> &colours);
    const QVector<controls::COLORREF> &Colors() const { return m_colours; }
    const QVector<double> &Shares() const { return m_shares; }
    // 0 left to right, 1 right to left, 2 top to bottom, 3 bottom to top.
    void SetDirection(int direction) { m_direction = direction & 3; }
    int Direction() const { return m_direction; }

    // Fills the part [from, to) of a gradient laid over the whole rectangle (to = -1: to the end).
    virtual void Draw(QPainter *painter, const QRect &rect, int from, int to);
    virtual void CalcRunsShifted(ColourRunList &runs, int shift, int length, int from, int to,
                                 unsigned maxSteps) const;
    virtual void CalcRuns(ColourRunList &runs, int length, int from, int to, unsigned maxSteps) const;
    virtual void CalcRunsLinear(ColourRunList &runs, controls::COLORREF colour1,
                                controls::COLORREF colour2, int length, int from, int to,
                                unsigned maxSteps) const;

    // The part [a, b) of rect along a direction (b = -1: to the end).
    static QRect PartRect(const QRect &rect, int direction, int a, int b);

protected:
    QVector<controls::COLORREF> m_colours;
    QVector<double> m_shares;
    int m_direction = 0;
};

// Style bits of the progress painter (the window style of the bar).
enum : unsigned {
    PBS_VERTICAL = 0x0004,
    PBS_TEXT_LEFT = 0x0010,
    PBS_TEXT_RIGHT = 0x0020,
    PBS_TEXT_TOP = 0x0040,
    PBS_TEXT_BOTTOM = 0x0080,
    PBS_TEXT_PERCENT = 0x0100,
    PBS_TEXT_POSITION = 0x0200,
    PBS_TEXT_MODE = 0x0300,
    PBS_TEXT_FOLLOW = 0x1000,
    PBS_GRADIENT_ON_BAR = 0x2000,
    PBS_REVERSE = 0x4000,
    PBS_SNAKE = 0x8000,
};

class CProgressPainter : public CGradientPainter
{
public:
    // All bits set: no background, what lies below shows through.
    static constexpr controls::COLORREF kNoBackground = 0xFFFFFFFFu;

    CProgressPainter();

    virtual unsigned GetStyle() const { return m_style; }
    virtual void ModifyStyle(unsigned remove, unsigned add) { m_style = (m_style & ~remove) | add; }

    // One frame of the bar into rect; direct skips the off-screen buffer.
    void Draw(QPainter *painter, const QRect &client, bool direct);
    using CGradientPainter::Draw;

    // The text the bar shows now (empty without a text mode).
    QString FormatText() const;
    // The value the text shows: percentage or position, truncated.
    virtual int TextValue() const;

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Position() const { return m_position; }
    int Step() const { return m_step; }
    int SnakeTail() const { return m_snakeTail; }
    int SnakeLength() const { return m_snakeLength; }
    void SetSnakeLength(int length) { m_snakeLength = length; }

    controls::COLORREF m_backgroundColour;
    controls::COLORREF m_textColourOnBar;
    controls::COLORREF m_textColourOnBackground;
    QString m_textFormat;
    const QFont *m_font = nullptr; // not owned

protected:
    virtual void DrawText(QPainter *painter, const QRect &client, const QRect &filled);
    virtual void DrawClippedText(QPainter *painter, const QRect &clip, const QPoint &reference,
                                 const QString &text, controls::COLORREF colour);
    virtual void MoveSnake(int value, bool relative);
    virtual bool PositionChanging(int /*oldPos*/, int /*newPos*/) { return true; }
    virtual void PositionChanged(int /*oldPos*/, int /*newPos*/) {}

    // Clamps into [lower, upper] and stores; false when nothing changed.
    bool setPosition(int pos);
    bool hasRange() const { return m_lower < m_upper; }

    unsigned m_style = 0;
    int m_snakeTail = 0;
    int m_snakeLength = 40;
    int m_step = 10;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};

// The progress-bar control: the painter in a widget, answering the progress-bar requests.
class CGradientProgressCtrl : public QWidget, public CProgressPainter
{
    Q_OBJECT
public:
    // What the colour requests answer.
    static constexpr controls::COLORREF CLR_DEFAULT = 0xFF000000u;
    // Timer that steps the bar.
    static constexpr int kStepTimer = 11;

    explicit CGradientProgressCtrl(QWidget *parent = nullptr);

    unsigned GetStyle() const override { return m_style; }
    void ModifyStyle(unsigned remove, unsigned add) override;

    void SetTextFormat(const QString &format, unsigned mode);
    int SetPos(int pos);
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    void SetRange(int a, int b);
    int GetPos() const { return m_position; }

    // The progress-bar messages, by what they do.
    quint32 SetRange16(quint32 lparam);           // PBM_SETRANGE
    quint32 SetRange32(int a, int b);             // PBM_SETRANGE32
    struct PBRANGE { int iLow; int iHigh; };
    int GetRange(bool low, PBRANGE *range) const; // PBM_GETRANGE
    controls::COLORREF SetBarColor(controls::COLORREF first, controls::COLORREF second);
    controls::COLORREF SetBkColor(controls::COLORREF colour);
    void SetWindowText(const QString &text);
    // Copies at most size - 1 characters and a terminating zero; 0 for a size below 1.
    int GetWindowText(QChar *buffer, int size) const;
    int GetWindowTextLength() const { return int(m_textFormat.size()); }
    void SetBarFont(const QFont *font, bool redraw);
    const QFont *GetBarFont() const { return m_font; }
    // Window timers of the bar: timer 11 steps it at every elapse.
    bool SetTimer(int id, int intervalMs) { return m_timers.SetTimer(id, intervalMs); }
    bool KillTimer(int id) { return m_timers.KillTimer(id); }
    platform::WindowTimers &Timers() { return m_timers; }
    void OnTimer(int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString look() const;

    platform::WindowTimers m_timers{this, [this](int id) { OnTimer(id); }};
};
