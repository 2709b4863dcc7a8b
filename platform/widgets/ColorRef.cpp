#include "platform/widgets/ColorRef.h"

#include <QApplication>
#include <QPalette>

namespace controls {

COLORREF GetSysColor(SysColour which)
{
    const QPalette p = QApplication::palette();
    switch (which) {
    case COLOR_WINDOW: return fromQColor(p.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWTEXT: return fromQColor(p.color(QPalette::Active, QPalette::Text));
    case COLOR_BTNFACE: return fromQColor(p.color(QPalette::Active, QPalette::Button));
    case COLOR_BTNTEXT: return fromQColor(p.color(QPalette::Active, QPalette::ButtonText));
    case COLOR_BTNSHADOW: return fromQColor(p.color(QPalette::Active, QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return fromQColor(p.color(QPalette::Active, QPalette::Light));
    case COLOR_GRAYTEXT: return fromQColor(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_HIGHLIGHT: return fromQColor(p.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return fromQColor(p.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_ACTIVECAPTION: return fromQColor(p.color(QPalette::Active, QPalette::Highlight));
    // Qt has no second caption colour: a lighter shade of the first keeps the
    // caption-like gradient the bar starts with.
    case COLOR_GRADIENTACTIVECAPTION:
        return fromQColor(p.color(QPalette::Active, QPalette::Highlight).lighter(160));
    case COLOR_CAPTIONTEXT: return fromQColor(p.color(QPalette::Active, QPalette::HighlightedText));
    }
    return 0;
}

} // namespace controls
