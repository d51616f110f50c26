// Grid containers: track sizing and placement over children laid out as
// Yoga roots of their own.
#pragma once

#include <yoga/Yoga.h>

#include "layout_engine.hpp"

namespace kavo::native::layout {

// The grid's content size for the given space (without padding and border).
MeasuredSize measureGrid(Node& grid, float width, YGMeasureMode widthMode, float height,
                         YGMeasureMode heightMode);

// Sizes the tracks for the grid's computed box, lays its children out in
// their areas and records the line offsets.
void layoutGrid(Node& grid);

}  // namespace kavo::native::layout
