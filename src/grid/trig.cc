// Arctangent, sine and cosine for the step vectors.

#include <cmath>

#include "grid/grid.h"

double grid_atan(double x) { return static_cast<double>(std::atan(static_cast<long double>(x))); }

double grid_sin(double x) { return std::sin(x); }

double grid_cos(double x) { return std::cos(x); }
