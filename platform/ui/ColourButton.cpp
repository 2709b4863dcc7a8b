#include "platform/ui/ColourButton.h"

#include "platform/core/ProcessWide.h"
#include <QColorDialog>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdio>

namespace platform {
namespace {
platform::Hook<ColourDialogHandler> &colourHandler()
{
    static platform::Hook<ColourDialogHandler> hook("SetColourDialogHandler");
    return hook;
}
} // namespace

ColourDialogHandler SetColourDialogHandler(ColourDialogHandler handler)
{
    return colourHandler().Set(std::move(handler));
}

QColor ChooseColour(const QColor &initial, QWidget *parent)
{
    if (!colourHandler().Get()) {
        std::fprintf(stderr, "colour dialog without a handler: cancelled\n");
        return {};
    }
    return colourHandler().Get()(initial, parent);
}

QColor ShowColourDialog(const QColor &initial, QWidget *parent)
{
    return QColorDialog::getColor(initial, parent);
}

ColourButton::ColourButton(QWidget *parent)
    : QPushButton(parent)
{
    setMinimumSize(48, 24);
    connect(this, &QPushButton::clicked, this, &ColourButton::pick);
}

void ColourButton::SetColour(const QColor &colour)
{
    if (!colour.isValid() || colour == m_colour)
        return;
    m_colour = colour;
    update();
    emit colourChanged(m_colour);
}

void ColourButton::pick()
{
    const QColor chosen = ChooseColour(m_colour, this);
    if (!chosen.isValid())
        return;
    SetColour(chosen);
    emit colourChosen(m_colour);
}

void ColourButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    QPainter p(this);
    const QRect swatch = content.adjusted(3, 3, -3, -3);
    p.fillRect(swatch, isEnabled() ? m_colour : palette().color(QPalette::Disabled, QPalette::Button));
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace platform
