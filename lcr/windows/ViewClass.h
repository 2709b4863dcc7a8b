#pragma once
// "Fasce orarie": the best-provider table as four charts of coloured half-hours and
// the legend of the providers in use. The left button paints slots with the
// legend's provider, the right button clears them. Everything is drawn into one
// off-screen picture; painting the window only copies it.
#include "lcr/BandGridPicture.h"
#include "lcr/CategoryChart.h"
#include "lcr/ProviderLegend.h"
#include "platform/ui/PropertySheet.h"

#include <memory>

namespace Ui {
class CViewClass;
}

namespace lcr {

class CViewClass : public platform::PropertyPage
{
public:
    enum : int { IDD = 129 };

    explicit CViewClass(CLcrDocument &doc = LcrDocument(), QWidget *parent = nullptr);
    ~CViewClass() override;

    bool OnInitDialog() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    // Composes the whole picture again and repaints the window.
    void Redraw();

    CategoryChartSet &ChartSet() { return m_chartSet; }
    CProviderLegend &Legend() { return m_legend; }
    const QImage &Picture() const { return m_picture.Image(); }
    const BandGridPicture &PictureOwner() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutParts();

    std::unique_ptr<Ui::CViewClass> m_ui;
    CLcrDocument &m_doc;
    CProviderLegend m_legend;
    CategoryChartSet m_chartSet;
    BandGridPicture m_picture;
};

} // namespace lcr
