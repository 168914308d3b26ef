// Where a window opens beside the window it belongs to.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace rhox::ui {

// The top-left corner, frame included, of a window of `frame` size (frame
// included) opened beside `anchor` (another window's frame) on a screen whose
// free area is `screen`: to the right of `anchor` where it fits there, else
// to its left, else against the screen's edge on the side with more room, so
// that as little of `anchor` as possible is covered. Its top is level with
// `anchor`'s top as far as the screen allows. The window never reaches
// beyond the screen's left or top edge.
QPoint PlaceBeside(const QRect& screen, const QRect& anchor, const QSize& frame);

}  // namespace rhox::ui
