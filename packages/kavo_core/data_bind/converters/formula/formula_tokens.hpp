#pragma once

#include <memory>
#include <vector>

#include "kavo_core/data_bind/converters/formula/formula_token_parenthesis.hpp"
#include "kavo_core/generated/formula_token_argument_separator_base.hpp"
#include "kavo_core/generated/formula_token_function_base.hpp"
#include "kavo_core/generated/formula_token_input_base.hpp"
#include "kavo_core/generated/formula_token_operation_base.hpp"
#include "kavo_core/generated/formula_token_parenthesis_close_base.hpp"
#include "kavo_core/generated/formula_token_parenthesis_open_base.hpp"
#include "kavo_core/generated/formula_token_value_base.hpp"

namespace kavo::model {

enum class FormulaOperationType : uint8_t { add, subtract, multiply, divide, modulo };

enum class FormulaFunctionType : uint8_t {
    min,
    max,
    round,
    ceil,
    floor,
    sqrt,
    pow,
    exp,
    log,
    cosine,
    sine,
    tangent,
    acosine,
    asine,
    atangent,
    atangent2,
    random,
};
inline constexpr int64_t formulaFunctionTypeCount = 17;
// "atangent2", the member's name.
const char* formulaFunctionName(int64_t functionType);

class FormulaTokenValue : public FormulaTokenValueBase {
public:
    std::string formulaText() const override;

protected:
    void operationValueChanged(double from, double to) override;
};

class FormulaTokenInput : public FormulaTokenInputBase {
public:
    std::string formulaText() const override { return "{Input}"; }
};

class FormulaTokenOperation : public FormulaTokenOperationBase {
public:
    std::string formulaText() const override;
};

class FormulaTokenParenthesisOpen : public FormulaTokenParenthesisOpenBase {
public:
    std::string formulaText() const override { return "("; }
};

class FormulaTokenParenthesisClose : public FormulaTokenParenthesisCloseBase {
public:
    std::string formulaText() const override { return ")"; }
};

class FormulaTokenArgumentSeparator;

class FormulaTokenFunction : public FormulaTokenFunctionBase {
public:
    std::string formulaText() const override;
    void addSeparator(const std::shared_ptr<FormulaTokenArgumentSeparator>& separator);
    void onRemoved() override;

private:
    std::vector<std::weak_ptr<FormulaTokenArgumentSeparator>> separators_;
};

class FormulaTokenArgumentSeparator : public FormulaTokenArgumentSeparatorBase {
public:
    std::string formulaText() const override { return ","; }
    void onAdded() override;
};

}  // namespace kavo::model
