/*
 * Draws interval bars and dotted drop lines over a Qt chart and breaks its title into lines that
 * fit. The overlays are kept in data coordinates and mapped to the scene at every paint, so a
 * resize needs no new ones. They hold bare pointers to series of the chart shown, so they have to
 * be emptied before that chart is deleted.
 */
#include "ui/power/power_chart.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStringList>

namespace rhox::ui {

TPowerChartView::TPowerChartView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
}

void TPowerChartView::setOverlays(std::vector<Bar> bars, std::vector<Drop> drops) {
    bars_ = std::move(bars);
    drops_ = std::move(drops);
    viewport()->update();
}

void TPowerChartView::setWrappedTitle(const QString& title) {
    title_ = title;
    wrapTitle();
}

void TPowerChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    wrapTitle();
}

void TPowerChartView::wrapTitle() {
    QChart* c = chart();
    if (!c) return;
    // The title's room: the chart less its margins, and less the margin the
    // chart's text items keep around their text.
    constexpr qreal kTextMargins = 16.0;
    const qreal room = c->size().width() - c->margins().left() - c->margins().right() - kTextMargins;
    const QFontMetricsF metrics(c->titleFont(), this);
    QStringList lines;
    QString line;
    for (const QString& word : title_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The first word of a line is taken whatever its width, so a word wider than the room
        // stands alone and no empty line comes before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    // The chart's title is rich text.
    for (QString& l : lines) l = l.toHtmlEscaped();
    const QString html = lines.join(QStringLiteral("<br>"));
    if (c->title() != html) c->setTitle(html);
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
    // Keeps a bar or drop that runs past the axis ranges from covering the labels and the title.
    painter->setClipRect(c->mapRectToScene(c->plotArea()));
    for (const Drop& d : drops_) {
        painter->setPen(QPen(d.colour, 1.5, Qt::DotLine));
        painter->drawLine(at(d.series, d.x, d.y), at(d.series, d.x, 0.0));
    }
    for (const Bar& b : bars_) {
        const QPointF top = at(b.series, b.x, b.hi), bottom = at(b.series, b.x, b.lo);
        painter->setPen(QPen(b.colour, 1.5));
        painter->drawLine(top, bottom);
        // Half the width of a bar's end caps in scene units, not data units, so it stays the same
        // at any axis range.
        const double w = 3.5;
        painter->drawLine(top - QPointF(w, 0), top + QPointF(w, 0));
        painter->drawLine(bottom - QPointF(w, 0), bottom + QPointF(w, 0));
    }
    painter->restore();
}

}  // namespace rhox::ui
