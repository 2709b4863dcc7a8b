#pragma once
// Colours as the controls store them: 32-bit values with red in the low byte,
// green in bits 8-15 and blue in bits 16-23, and the system colours they start from.
#include <QColor>
#include <QtGlobal>

namespace controls {

using COLORREF = quint32;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

inline QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF fromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

// The system colours the controls use, taken from the application palette.
enum SysColour {
    COLOR_WINDOW,
    COLOR_WINDOWTEXT,
    COLOR_BTNFACE,
    COLOR_BTNTEXT,
    COLOR_BTNSHADOW,
    COLOR_BTNHIGHLIGHT,
    COLOR_GRAYTEXT,
    COLOR_HIGHLIGHT,
    COLOR_HIGHLIGHTTEXT,
    COLOR_ACTIVECAPTION,
    COLOR_GRADIENTACTIVECAPTION,
    COLOR_CAPTIONTEXT,
};
COLORREF GetSysColor(SysColour which);

} // namespace controls
