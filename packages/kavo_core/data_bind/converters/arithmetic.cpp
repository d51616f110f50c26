#include "kavo_core/data_bind/converters/arithmetic.hpp"

#include <cmath>

namespace kavo::model {

double positiveModulo(double a, double b) {
    const double divisor = std::fabs(b);
    return a - divisor * std::floor(a / divisor);
}

double applyArithmetic(int64_t operation, double v, double x) {
    if (operation < 0 || operation >= arithmeticOperationCount) return x;
    switch (static_cast<ArithmeticOperation>(operation)) {
        case ArithmeticOperation::add: return v + x;
        case ArithmeticOperation::subtract: return v - x;
        case ArithmeticOperation::multiply: return v * x;
        case ArithmeticOperation::divide: return v / x;
        case ArithmeticOperation::modulo: return positiveModulo(v, x);
        case ArithmeticOperation::squareRoot: return std::sqrt(v);
        case ArithmeticOperation::power: return std::pow(v, x);
        case ArithmeticOperation::exp: return std::exp(v);
        case ArithmeticOperation::log: return std::log(v);
        case ArithmeticOperation::cosine: return std::cos(v);
        case ArithmeticOperation::sine: return std::sin(v);
        case ArithmeticOperation::tangent: return std::tan(v);
        case ArithmeticOperation::acosine: return std::acos(v);
        case ArithmeticOperation::asine: return std::asin(v);
        case ArithmeticOperation::atangent: return std::atan(v);
        case ArithmeticOperation::atangent2: return std::atan2(v, x);
        case ArithmeticOperation::round: return std::round(v);
        case ArithmeticOperation::floor: return std::floor(v);
        case ArithmeticOperation::ceil: return std::ceil(v);
    }
    return x;
}

double reverseArithmetic(int64_t operation, double a, double x) {
    if (operation < 0 || operation >= arithmeticOperationCount) return x;
    switch (static_cast<ArithmeticOperation>(operation)) {
        case ArithmeticOperation::add: return a - x;
        case ArithmeticOperation::subtract: return a + x;
        case ArithmeticOperation::multiply: return a / x;
        case ArithmeticOperation::divide: return a * x;
        case ArithmeticOperation::squareRoot: return a * a;
        case ArithmeticOperation::power: return std::pow(a, 1 / x);
        case ArithmeticOperation::exp: return std::log(a);
        case ArithmeticOperation::log: return std::exp(a);
        case ArithmeticOperation::cosine: return std::acos(a);
        case ArithmeticOperation::sine: return std::asin(a);
        case ArithmeticOperation::tangent: return std::atan(a);
        case ArithmeticOperation::acosine: return std::cos(a);
        case ArithmeticOperation::asine: return std::sin(a);
        case ArithmeticOperation::atangent: return std::tan(a);
        default: return a;
    }
}

}  // namespace kavo::model
