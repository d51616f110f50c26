#include "kavo_core/data_bind/converters/formula/formula_tokens.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/data_bind/converters/formula/data_converter_formula.hpp"
#include "kavo_core/data_bind/converters/number_text.hpp"

namespace kavo::model {

// ---- Token ----

std::shared_ptr<DataConverterFormula> FormulaToken::resolveFormula() const {
    const core::CoreContext* file = nullableContext();
    return file != nullptr ? file->resolve<DataConverterFormula>(formulaId()) : nullptr;
}

void FormulaToken::update() {
    if (!bind_) return;
    if (const int64_t dirt = bind_->takeBindDirt(); dirt != 0) bind_->update(dirt);
}

void FormulaToken::markFormulaDirty() const {
    if (auto owner = formula()) owner->markConverterDirty();
}

void FormulaToken::dataBindDirtied() { markFormulaDirty(); }

void FormulaToken::onAddedDirty() {
    formula_ = resolveFormula();
    if (auto owner = formula()) {
        owner->addItem(std::static_pointer_cast<FormulaToken>(shared_from_this()));
    }
}

void FormulaToken::onRemoved() {
    if (auto owner = formula()) {
        owner->removeItem(std::static_pointer_cast<FormulaToken>(shared_from_this()));
    }
    FormulaTokenBase::onRemoved();
}

void FormulaToken::formulaIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    formula_ = resolveFormula();
}

// ---- Kinds ----

const char* formulaFunctionName(int64_t functionType) {
    static constexpr const char* names[] = {
        "min",     "max",  "round",   "ceil",    "floor", "sqrt",     "pow",       "exp",    "log",
        "cosine",  "sine", "tangent", "acosine", "asine", "atangent", "atangent2", "random",
    };
    return functionType >= 0 && functionType < formulaFunctionTypeCount ? names[functionType] : "";
}

std::string FormulaTokenValue::formulaText() const { return defaultNumberText(operationValue()); }

void FormulaTokenValue::operationValueChanged(double /*from*/, double /*to*/) {
    changes().notifyListeners();
    markFormulaDirty();
}

std::string FormulaTokenOperation::formulaText() const {
    static constexpr const char* names[] = {"add", "subtract", "multiply", "divide", "modulo"};
    const int64_t type = operationType();
    return std::string(" ") + (type >= 0 && type < 5 ? names[type] : "") + " ";
}

std::string FormulaTokenFunction::formulaText() const {
    return std::string(formulaFunctionName(functionType())) + "(";
}

void FormulaTokenFunction::addSeparator(const std::shared_ptr<FormulaTokenArgumentSeparator>& separator) {
    separators_.push_back(separator);
}

void FormulaTokenFunction::onRemoved() {
    FormulaToken::onRemoved();
    const auto separators = std::move(separators_);
    for (const auto& weak : separators) {
        auto separator = weak.lock();
        if (separator && separator->nullableContext() != nullptr) separator->remove();
    }
}

void FormulaTokenArgumentSeparator::onAdded() {
    FormulaToken::onAdded();
    const core::CoreContext* file = nullableContext();
    if (auto function = file != nullptr ? file->resolve<FormulaTokenFunction>(functionId()) : nullptr) {
        function->addSeparator(std::static_pointer_cast<FormulaTokenArgumentSeparator>(shared_from_this()));
    }
}

}  // namespace kavo::model
