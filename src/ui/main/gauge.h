// TGauge: a needle gauge. The needle sweeps a half dial from the minimum
// (left) to the maximum (right) as the progress grows.
#pragma once

#include <QColor>
#include <QWidget>

namespace rhox::ui {

class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int progress() const { return progress_; }
    void setMinimum(int v);
    void setMaximum(int v);
    void setProgress(int v);
    // Adds to the progress. Cheap enough to call once per simulation: the
    // widget repaints only when the needle moves by a visible step.
    void addProgress(int delta);

    void setBackColour(const QColor& c);
    void setNeedleColour(const QColor& c);

    // Position of the needle as a fraction of the dial, 0..1.
    double fraction() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int step() const;  // the needle's position in drawing steps
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    int requestedStep_ = -1;  // the needle position last asked to be drawn
    QColor back_{166, 202, 240};
    QColor needle_{0, 0, 255};
};

}  // namespace rhox::ui
