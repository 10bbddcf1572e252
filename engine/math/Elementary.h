#pragma once
// The elementary functions the game's rules use (sin, cos, tan, their inverses, atan2, exp, log,
// pow, hypot), written with nothing but IEEE additions, multiplications, divisions and square
// roots, so every platform computes the same bits. The maths libraries of different systems
// disagree in the last bits of these functions, and a run's outcome ("stateHash") depends on
// them; these are what the engine and the game call instead of <cmath>'s.
//
// Each function works in double precision inside and rounds once to the float result, which
// keeps it within an ulp or so of the exact value for the arguments the game passes (angles of a
// few turns, distances of a few kilometres). Special values follow <cmath>: NaN in, NaN out;
// atan2 keeps the signs of zeros and handles infinities; pow follows the usual rules for zero,
// one, negative bases and infinities.

namespace eng::mathf {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);  // NaN outside [-1, 1]
float acos(float x);  // NaN outside [-1, 1]
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float log(float x);  // -inf at 0, NaN below
float pow(float x, float y);
float hypot(float x, float y);

// The double-precision cores, for callers that keep doubles.
double sinD(double x);
double cosD(double x);
double atanD(double x);
double atan2D(double y, double x);
double expD(double x);
double logD(double x);

}  // namespace eng::mathf
