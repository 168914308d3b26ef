/*
 * Draws a needle on a half dial and asks for a repaint on progress only when the needle would
 * reach another drawing step. The setters store their value and compare or renew the remembered
 * step, while painting uses the exact fraction of that moment.
 */
#include "ui/main/gauge.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace rhox::ui {

namespace {
constexpr int kSteps = 360;  // needle positions the dial can show apart
}

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::setMinimum(int v) {
    min_ = v;
    requestedStep_ = step();
    update();
}

void TGauge::setMaximum(int v) {
    max_ = v;
    requestedStep_ = step();
    update();
}

void TGauge::setProgress(int v) {
    progress_ = v;
    const int s = step();
    if (s != requestedStep_) {
        requestedStep_ = s;
        update();
    }
}

void TGauge::addProgress(int delta) { setProgress(progress_ + delta); }

void TGauge::setBackColour(const QColor& c) {
    back_ = c;
    update();
}

void TGauge::setNeedleColour(const QColor& c) {
    needle_ = c;
    update();
}

double TGauge::fraction() const {
    // An empty or reversed range rests the needle at the left and avoids a division by zero.
    if (max_ <= min_) return 0.0;
    const double f = static_cast<double>(progress_ - min_) / static_cast<double>(max_ - min_);
    return std::clamp(f, 0.0, 1.0);
}

// Truncates: on a range of 0 to 1000, progress 2 gives 0.72, step 0, and progress 3 gives 1.08,
// step 1.
int TGauge::step() const { return static_cast<int>(fraction() * kSteps); }

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.fillRect(rect(), back_);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(r);

    // Half dial centred on the bottom edge.
    const double radius = std::min(r.width() / 2.0, r.height()) - 3.0;
    const QPointF centre(r.center().x(), r.bottom() - 2.0);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, 180 * 16);

    const double angle = std::numbers::pi * (1.0 - fraction());  // left = pi, right = 0
    // Screen y grows downwards, hence the minus.
    const QPointF tip(centre.x() + radius * std::cos(angle), centre.y() - radius * std::sin(angle));
    p.setPen(QPen(needle_, 2));
    p.drawLine(centre, tip);
}

}  // namespace rhox::ui
