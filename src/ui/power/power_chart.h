// The chart view of the Power Curve window: a Qt chart with two things Qt
// Charts does not draw, painted over the plot area in data coordinates:
// vertical interval bars (the 95 % interval of a simulated rate) and dotted
// drop lines (the n at which a curve first reaches the target); and a title
// that wraps instead of being cut short.
#pragma once

#include <QChartView>
#include <QColor>
#include <QString>
#include <vector>

namespace rhox::ui {

class TPowerChartView : public QChartView {
    Q_OBJECT
public:
    struct Bar {
        QAbstractSeries* series;  // gives the axes the values are in
        double x, lo, hi;
        QColor colour;
    };
    struct Drop {
        QAbstractSeries* series;
        double x, y;  // from (x, y) down to the x axis
        QColor colour;
    };

    explicit TPowerChartView(QWidget* parent = nullptr);

    // Replaces the overlays; they belong to the chart now shown.
    void setOverlays(std::vector<Bar> bars, std::vector<Drop> drops);
    const std::vector<Bar>& bars() const { return bars_; }
    const std::vector<Drop>& drops() const { return drops_; }

    // Sets the chart's title (plain text), broken into lines between words
    // wherever it would be wider than the chart, now and after every resize.
    void setWrappedTitle(const QString& title);
    const QString& wrappedTitle() const { return title_; }

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void wrapTitle();

    QString title_;
    std::vector<Bar> bars_;
    std::vector<Drop> drops_;
};

}  // namespace rhox::ui
