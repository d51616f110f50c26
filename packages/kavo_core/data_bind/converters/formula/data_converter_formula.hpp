#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/data_bind/converters/formula/formula_token.hpp"
#include "kavo_core/generated/data_converter_formula_base.hpp"
#include "kavo_core/viewmodel/view_model_instance_value.hpp"

namespace kavo::model {

class FormulaTokenValue;

enum class RandomMode : uint8_t { once, always, sourceChange };

enum class FormulaErrorType : uint8_t {
    groupMispreceded,
    groupEmpty,
    groupUnopened,
    groupArgumentsMismatch,
    groupUnclosed,
    argumentSeparatorMispreceded,
    argumentSeparatorAtRoot,
    argumentSeparatorMismatch,
    argumentSeparatorEmpty,
    valueMispreceded,
    operationMispreceded,
    operationAtEnd,
    formulaEmpty,
};

// The first fault validation finds, and the token at fault (none for an
// empty formula).
struct FormulaError {
    std::shared_ptr<FormulaToken> token;
    FormulaErrorType type;
};

using FormulaTokenRef = std::shared_ptr<FormulaToken>;

class FormulaTokens : public fractional::FractionallyIndexedList<FormulaTokenRef> {
public:
    fractional::FractionalIndex orderOf(const FormulaTokenRef& token) const override {
        return token->order();
    }
    void setOrderOf(FormulaTokenRef& token, const fractional::FractionalIndex& index) override {
        token->setOrder(index);
    }
};

// Computes a number from the input with a formula of tokens, turned into
// postfix order by `reset` and evaluated on a stack.
class DataConverterFormula : public DataConverterFormulaBase, public ViewModelValueDependent {
public:
    DataConverterFormula();
    ~DataConverterFormula() override;

    const FormulaTokens& tokens() const { return tokens_; }
    void addItem(const FormulaTokenRef& token);
    void removeItem(const FormulaTokenRef& token);
    RandomMode randomMode() const;
    std::optional<FormulaError> validateFormula() const;
    // The operator rank of the postfix conversion.
    static int precedence(const FormulaToken& token);

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override;
    void reset() override;
    void update() override;
    void bindFromContext(DataContext* dataContext, DataBind* dataBind) override;
    // A change of the source value: new random numbers in `sourceChange` mode.
    void addDirt(int64_t dirt) override;
    // The source value this formula follows, none when it follows nothing.
    std::shared_ptr<ViewModelInstanceValue> registeredSource() const { return source_.lock(); }

    std::string toString() const override;
    void onRemoved() override;

protected:
    void randomModeValueChanged(int64_t, int64_t) override { settingChanged(); }
    void cloneParts(DataConverter& copy) const override;

private:
    struct Step {
        enum class Kind : uint8_t { value, input, operation, function } kind;
        int64_t type = 0;
        int count = 0;
        const FormulaTokenValue* value = nullptr;
    };
    double evaluate(double input);
    double applyFunction(int64_t type, int count);
    double random(std::size_t index);
    void releaseSource();

    FormulaTokens tokens_;
    std::unordered_map<const FormulaToken*, utilities::Subscription> tokenChanges_;
    // Postfix order; the tokens are held so value steps stay valid.
    std::vector<Step> steps_;
    std::vector<FormulaTokenRef> queued_;
    std::vector<double> stack_;
    std::vector<double> arguments_;
    std::vector<double> randomCache_;
    std::size_t randomIndex_ = 0;
    uint32_t randomSeed_ = 0;
    std::optional<std::mt19937> generator_;
    std::weak_ptr<ViewModelInstanceValue> source_;
};

}  // namespace kavo::model
