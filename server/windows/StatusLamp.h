#pragma once
// One status lamp of the server's window: a coloured field with a caption, blue
// while idle, green for 100 ms after each Flash.
#include "platform/ui/AppWindow.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace server {

class CStatusLamp : public platform::AppWindow<QWidget>
{
public:
    enum : int { TimerFlash = 1, kFlashMs = 100 };

    explicit CStatusLamp(QWidget *parent = nullptr);

    void SetCaption(const QString &caption);
    QString Caption() const { return m_caption; }
    // Fill colour as it is kept: first byte blue, second green, third red.
    void SetColorBytes(unsigned char blue, unsigned char green, unsigned char red);
    QColor Color() const { return QColor(m_color[2], m_color[1], m_color[0]); }

    void Flash();
    void OnTimer(int id) override;

    static QColor IdleColor() { return QColor(0, 0, 255); }
    static QColor FlashColor() { return QColor(0, 255, 0); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    unsigned char m_color[3] = {255, 0, 0};
};

} // namespace server
