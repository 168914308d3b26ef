#include "ui/power/power_chart.h"

#include <QChart>
#include <QPainter>
#include <QPen>

namespace rhox::ui {

TPowerChartView::TPowerChartView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
}

void TPowerChartView::setOverlays(std::vector<Bar> bars, std::vector<Drop> drops) {
    bars_ = std::move(bars);
    drops_ = std::move(drops);
    viewport()->update();
}

void TPowerChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    QChart* c = chart();
    if (!c || (bars_.empty() && drops_.empty())) return;
    auto at = [c](QAbstractSeries* series, double x, double y) {
        return c->mapToScene(c->mapToPosition(QPointF(x, y), series));
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(c->mapRectToScene(c->plotArea()));
    for (const Drop& d : drops_) {
        painter->setPen(QPen(d.colour, 1.5, Qt::DotLine));
        painter->drawLine(at(d.series, d.x, d.y), at(d.series, d.x, 0.0));
    }
    for (const Bar& b : bars_) {
        const QPointF top = at(b.series, b.x, b.hi), bottom = at(b.series, b.x, b.lo);
        painter->setPen(QPen(b.colour, 1.5));
        painter->drawLine(top, bottom);
        const double w = 3.5;
        painter->drawLine(top - QPointF(w, 0), top + QPointF(w, 0));
        painter->drawLine(bottom - QPointF(w, 0), bottom + QPointF(w, 0));
    }
    painter->restore();
}

}  // namespace rhox::ui
