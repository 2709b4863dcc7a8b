#pragma once
// The lamp field in its docking bar: two rows of lamps docked at the top or bottom,
// three columns docked at a side; lamps blink every 800 ms, each has a rich-text
// tooltip, and a double click asks for the settings sheet.
#include "platform/widgets/DockingBar.h"
#include "monitor/LampField.h"
#include "platform/ui/AppWindow.h"

#include <QImage>
#include <QPointer>

class CClampIniFile;
class CDeviceTable;
namespace platform {
class HtmlTooltip;
}

namespace monitor {

class CLampFieldWnd : public platform::AppWindow<QWidget>
{
public:
    enum : int { kChildId = 123 };

    CLampFieldWnd(CDeviceTable &table, QWidget *parent = nullptr);

    void SetSmallLamps(bool small) { m_field.SetSmallLamps(small); Invalidate(); }
    void SetHorizontal(bool horizontal) { m_field.SetHorizontal(horizontal); Invalidate(); }
    bool AssignLampRects() { return m_field.AssignLampRects(); }
    bool RebuildTooltips() { return m_field.RebuildTooltips(); }
    // Everything is painted again at the next paint.
    void Invalidate();
    // Where the double click is told (the main window).
    void SetMainWindow(QObject *window) { m_mainWindow = window; }

    CLampField &Field() { return m_field; }
    // What the window shows (after any pending full paint).
    QImage Surface();
    platform::HtmlTooltip *Tooltip() const { return m_tooltip; }

    void OnTimer(int id) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void ensureSurface();

    CLampField m_field;
    QImage m_surface;
    bool m_dirty = true;
    QPointer<QObject> m_mainWindow;
    platform::HtmlTooltip *m_tooltip = nullptr;
};

class CLampFieldBar : public CDockingBar
{
public:
    enum : int { kBarId = 123 };
    static constexpr int kNormalVertical = 109, kNormalHorizontal = 102;
    static constexpr int kCompactVertical = 110, kCompactHorizontal = 70;

    CLampFieldBar(CDeviceTable &table, CClampIniFile &settings, QWidget *parent = nullptr);

    // Id 123; lamps normal.
    bool Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style) override;
    // 0 normal, 1 compact (small lamps); other values change nothing. Returns 0.
    int SetCompact(int n);
    int IsCompact() const { return m_compact; }
    // The thickness docked in the current orientation.
    int Thickness() const;
    void Relayout();
    bool RebuildTooltips() { return m_wnd->RebuildTooltips(); }
    // The caption in the current language.
    void RetranslateTitle();
    // The docking side decides the orientation (stored in the settings) and the
    // bar's thickness.
    void UpdateOrientation();
    CLampFieldWnd *Wnd() const { return m_wnd; }

private:
    void applyThickness();

    CClampIniFile &m_settings;
    CLampFieldWnd *m_wnd;
    int m_compact = 0;
    int m_vertical = kNormalVertical;
    int m_horizontal = kNormalHorizontal;
};

} // namespace monitor
