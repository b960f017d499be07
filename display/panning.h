#pragma once

#include <QPointF>
#include <QSizeF>

// Moving a picture that is larger than its display box, along one axis, in
// logical pixels of the box's drawing area (0 is the area's near edge).
// picture: the picture's side; box: the box's outer side, border included,
// which is what pictures are fitted into; area: the drawing area's side.
// A side the fitting left no longer than the box (every reduced picture)
// does not move. A longer one moves by delta but never past its edges: its
// near edge stays at or before the area's near edge and its far edge at or
// after the area's far edge. Pure: no widgets.
[[nodiscard]] double pannedPosition(double position, double delta, double picture, double box,
                                    double area);

// Whether a picture of that side can be moved along that axis.
[[nodiscard]] bool canPan(double picture, double box);

// Both axes at once: the picture's top-left corner moved by delta.
[[nodiscard]] QPointF pannedCorner(QPointF corner, QPointF delta, QSizeF picture, QSizeF box,
                                   QSizeF area);
