// The hypotrochoid plotter: asks for the circle ratio and the pen position, draws the axes and
// plots the curve in coloured batches of twenty dots until a key is pending.
#pragma once

void draw_hypotrochoid();
