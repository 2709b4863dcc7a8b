#pragma once
// The strip above the editor's pages: a background that fades from the button
// face colour at the right to black at the left, an embossed title on the right
// and the current page's caption (the window text) on the left.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <optional>

namespace lcr {

class CCaptionStrip : public QLabel
{
    Q_OBJECT
public:
    explicit CCaptionStrip(QWidget *parent = nullptr);

    void SetFaceName(const QString &face) { m_faceName = face; }
    void SetFontHeight(int height) { m_fontHeight = height; }
    void SetFontWeight(int weight) { m_fontWeight = weight; }
    void SetTextColour(const QColor &colour) { m_textColour = colour; }
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }

    // The shaded background of a strip of that size: bands of width / 128 pixels
    // (at least 1), each channel falling with the square of the distance from the right.
    static QImage ShadeBackground(int width, int height, const QColor &face);
    // The background as painted (made on the first paint and after a resize); null before.
    const QImage &Background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildBackground();

    QString m_faceName;
    int m_fontHeight = 12;
    int m_fontWeight = 400;
    QColor m_textColour;
    std::optional<QFont> m_textFont;
    std::optional<QFont> m_titleFont;
    QImage m_background;
    QString m_title;
};

} // namespace lcr
