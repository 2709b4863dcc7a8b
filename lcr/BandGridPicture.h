#pragma once
// The band grid's picture: the four charts of the best-provider table and the
// legend, composed in one off-screen image that the page only copies to the screen.
#include "lcr/CategoryChart.h"
#include "lcr/ProviderLegend.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

class BandGridPicture : public ChartSetOwner, public LegendOwner
{
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kDpi = 96;

    explicit BandGridPicture(const CLcrDocument *doc = &LcrDocument());

    // Called whenever the window must show the image again.
    void SetInvalidate(std::function<void()> invalidate) { m_invalidate = std::move(invalidate); }

    const QImage &Image() const { return m_image; }
    // Grows the image to hold a window of that size (it never shrinks below 1024 x 768).
    void EnsureSize(const QSize &size);
    // Fills the whole image with the background colour.
    void Clear();

    void PaintChart(const CategoryChart &chart) override;
    void PaintHeaderSeparator(int y, int left, int right) override;
    void PaintLegend(const CProviderLegend &legend) override;
    void InvalidatePage() override;

    // The colour a slot with that provider byte is drawn in.
    QColor SlotColour(quint8 provider) const;
    QColor Colour(int index) const;

    // Pixels of a font of that many points on the image (rounded).
    static int PointsToPixels(int points);

private:
    void drawLabel(QPainter &p, const QString &text, double x, double y, double width, double height,
                   int points, bool centred);

    const CLcrDocument *m_doc;
    QImage m_image;
    std::function<void()> m_invalidate;
};
