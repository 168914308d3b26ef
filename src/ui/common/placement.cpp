#include "ui/common/placement.h"

#include <algorithm>

namespace rhox::ui {

namespace {

// `start` moved as little as needed to put [start, start + length) inside
// [lo, lo + room); a length larger than the room starts at lo.
int Clamp(int start, int length, int lo, int room) { return std::max(lo, std::min(start, lo + room - length)); }

}  // namespace

QPoint PlaceBeside(const QRect& screen, const QRect& anchor, const QSize& frame) {
    const int rightRoom = screen.x() + screen.width() - (anchor.x() + anchor.width());
    const int leftRoom = anchor.x() - screen.x();
    int x;
    if (frame.width() <= rightRoom)
        x = anchor.x() + anchor.width();
    else if (frame.width() <= leftRoom)
        x = anchor.x() - frame.width();
    else if (rightRoom >= leftRoom)
        x = screen.x() + screen.width() - frame.width();
    else
        x = screen.x();
    x = Clamp(x, frame.width(), screen.x(), screen.width());
    const int y = Clamp(anchor.y(), frame.height(), screen.y(), screen.height());
    return {x, y};
}

}  // namespace rhox::ui
