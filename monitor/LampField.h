#pragma once
// The lamp field without its window: the four layout tables (row or column,
// normal or small lamps), the placement of the present devices in groups, the
// tooltip of each lamp, the full paint and the blinking.
#include "platform/core/TooltipTools.h"

#include <QRect>
#include <QString>
#include <array>

class CDeviceTable;
class CLampDevice;
class QPainter;

class CLampField
{
public:
    enum Table : int { HorzNormal = 0, HorzSmall = 1, VertNormal = 2, VertSmall = 3 };
    static constexpr int kLong = 40;  // columns of a row, rows of a column
    static constexpr int kHorzRows = 2;
    static constexpr int kVertColumns = 3;
    static constexpr int kBlinkTimer = 1;
    static constexpr int kBlinkMs = 800;

    explicit CLampField(CDeviceTable &table);

    void InitLayoutTables();
    // A cell of a table (row and column as the table has them); empty outside it.
    QRect Cell(int table, int row, int column) const;

    // Copied into every device (label-only and layout flags).
    void SetSmallLamps(bool small);
    bool IsSmallLamps() const { return m_small; }
    void SetHorizontal(bool horizontal);
    bool IsHorizontal() const { return m_horizontal; }
    int GetBlinkPhase() const { return m_blinkPhase; }

    // Gives every present device its four cells; true.
    bool AssignLampRects();
    // One tool per present device for the current orientation and lamp size; true.
    bool RebuildTooltips();
    platform::TooltipTools &Tools() { return m_tools; }
    const platform::TooltipTools &Tools() const { return m_tools; }
    // The rich text of one lamp's tooltip; empty for no device.
    static QString BuildDeviceTooltip(const CLampDevice *device);

    // A full paint: white background, then every present device.
    void Paint(QPainter &painter, const QRect &client);
    // The blink timer: toggles the phase and redraws the lamps; the new phase.
    int OnBlinkTimer(QPainter &painter);
    // Every present device with this blink phase, drawn; true.
    bool BlinkAll(QPainter &painter, int phase);

private:
    // Walks the present devices in placement order: fn(device, row, column, vRow, vColumn).
    template <class Fn>
    void walk(Fn fn) const;

    CDeviceTable &m_table;
    bool m_horizontal = false;
    bool m_small = true;
    int m_blinkPhase = 1;
    std::array<std::array<QRect, kLong>, kHorzRows> m_horzNormal{};
    std::array<std::array<QRect, kLong>, kHorzRows> m_horzSmall{};
    std::array<std::array<QRect, kVertColumns>, kLong> m_vertNormal{};
    std::array<std::array<QRect, kVertColumns>, kLong> m_vertSmall{};
    platform::TooltipTools m_tools;
};
