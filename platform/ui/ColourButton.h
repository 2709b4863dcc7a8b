#pragma once
// A button that shows a colour and lets the user pick another in the colour dialog.
// The dialog goes through a handler: InstallStandardDialogs() sets the real one,
// tests set their own; without any the pick counts as cancelled.
#include <QColor>
#include <QPushButton>
#include <functional>

namespace platform {

// The chosen colour, or an invalid one when the user cancelled.
using ColourDialogHandler = std::function<QColor(const QColor &initial, QWidget *parent)>;
// Replaces the handler; returns the former one.
ColourDialogHandler SetColourDialogHandler(ColourDialogHandler handler);
// Shows the colour dialog through the handler.
QColor ChooseColour(const QColor &initial, QWidget *parent = nullptr);
// The real dialog.
QColor ShowColourDialog(const QColor &initial, QWidget *parent);

class ColourButton : public QPushButton
{
    Q_OBJECT
    // The value a form holding the button reads (platform::EntryFields).
    Q_PROPERTY(QColor colour READ Colour WRITE SetColour NOTIFY colourChanged USER true)
public:
    explicit ColourButton(QWidget *parent = nullptr);

    QColor Colour() const { return m_colour; }
    void SetColour(const QColor &colour);

signals:
    // The user picked a colour in the dialog (the button shows it already).
    void colourChosen(const QColor &colour);
    // The colour shown changed, by the user or the code.
    void colourChanged(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pick();

    QColor m_colour = Qt::black;
};

} // namespace platform
