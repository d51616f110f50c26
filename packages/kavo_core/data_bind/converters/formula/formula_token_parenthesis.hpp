#pragma once

#include "kavo_core/generated/formula_token_parenthesis_base.hpp"

namespace kavo::model {

// The group tokens: "(", ")" and functions.
class FormulaTokenParenthesis : public FormulaTokenParenthesisBase {};

}  // namespace kavo::model
