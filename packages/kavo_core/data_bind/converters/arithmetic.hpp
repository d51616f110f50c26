#pragma once

#include <cstdint>

namespace kavo::model {

// The operations of the "Calculate" kind, by index; the formula's operations
// and one-argument functions are the same arithmetic.
enum class ArithmeticOperation : uint8_t {
    add,
    subtract,
    multiply,
    divide,
    modulo,
    squareRoot,
    power,
    exp,
    log,
    cosine,
    sine,
    tangent,
    acosine,
    asine,
    atangent,
    atangent2,
    round,
    floor,
    ceil,
};
inline constexpr int64_t arithmeticOperationCount = 19;

// r = a - |b| floor(a / |b|), so 0 <= r < |b|; NaN for b = 0.
double positiveModulo(double a, double b);
// Plain IEEE arithmetic, nothing guarded; an index past the table gives x.
double applyArithmetic(int64_t operation, double v, double x);
double reverseArithmetic(int64_t operation, double a, double x);

}  // namespace kavo::model
