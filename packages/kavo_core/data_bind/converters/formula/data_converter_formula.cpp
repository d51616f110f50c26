#include "kavo_core/data_bind/converters/formula/data_converter_formula.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/data_bind/converters/arithmetic.hpp"
#include "kavo_core/data_bind/converters/formula/formula_tokens.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"

namespace kavo::model {

namespace {

template <class T>
bool formulaTokenIs(const FormulaToken* token) {
    return dynamic_cast<const T*>(token) != nullptr;
}

bool isOperand(const FormulaToken* token) {
    return formulaTokenIs<FormulaTokenValue>(token) || formulaTokenIs<FormulaTokenInput>(token) ||
           formulaTokenIs<FormulaTokenParenthesisClose>(token);
}

bool opensGroup(const FormulaToken* token) {
    return formulaTokenIs<FormulaTokenParenthesisOpen>(token) || formulaTokenIs<FormulaTokenFunction>(token);
}

struct ArgumentData {
    int minArguments;
    int maxArguments;
    int argumentCount = 1;
};

ArgumentData argumentDataOf(const FormulaToken& token) {
    const auto* function = dynamic_cast<const FormulaTokenFunction*>(&token);
    if (function == nullptr) return {1, 1};
    switch (static_cast<FormulaFunctionType>(function->functionType())) {
        case FormulaFunctionType::min:
        case FormulaFunctionType::max: return {2, -1};
        case FormulaFunctionType::pow:
        case FormulaFunctionType::atangent2: return {2, 2};
        case FormulaFunctionType::random: return {0, 2};
        default: return {1, 1};
    }
}

// The arithmetic of the one- and two-argument functions.
constexpr int64_t functionArithmetic[] = {
    -1, -1, int64_t(ArithmeticOperation::round), int64_t(ArithmeticOperation::ceil),
    int64_t(ArithmeticOperation::floor), int64_t(ArithmeticOperation::squareRoot),
    int64_t(ArithmeticOperation::power), int64_t(ArithmeticOperation::exp),
    int64_t(ArithmeticOperation::log), int64_t(ArithmeticOperation::cosine),
    int64_t(ArithmeticOperation::sine), int64_t(ArithmeticOperation::tangent),
    int64_t(ArithmeticOperation::acosine), int64_t(ArithmeticOperation::asine),
    int64_t(ArithmeticOperation::atangent), int64_t(ArithmeticOperation::atangent2), -1,
};

}  // namespace

DataConverterFormula::DataConverterFormula() = default;
DataConverterFormula::~DataConverterFormula() { releaseSource(); }

RandomMode DataConverterFormula::randomMode() const {
    const int64_t mode = randomModeValue();
    return mode >= 0 && mode <= 2 ? static_cast<RandomMode>(mode) : RandomMode::once;
}

// ---- Tokens ----

void DataConverterFormula::addItem(const FormulaTokenRef& token) {
    if (!token || std::find(tokens_.begin(), tokens_.end(), token) != tokens_.end()) return;
    tokens_.add(token);
    tokenChanges_[token.get()] = token->changes().listen([this] {
        setValidity(true);
        changes().notifyListeners();
    });
    tokens_.sortFractional();
    setValidity(true);
    changes().notifyListeners();
}

void DataConverterFormula::removeItem(const FormulaTokenRef& token) {
    if (!tokens_.remove(token)) return;
    tokenChanges_.erase(token.get());
    setValidity(true);
    changes().notifyListeners();
    changes().notifyListeners();
}

void DataConverterFormula::onRemoved() {
    const auto tokens = tokens_.values();
    tokens_.removeAll();
    tokenChanges_.clear();
    for (const auto& token : tokens) {
        if (token->nullableContext() != nullptr) token->remove();
    }
    releaseSource();
    DataConverterFormulaBase::onRemoved();
}

// ---- Validation ----

std::optional<FormulaError> DataConverterFormula::validateFormula() const {
    if (tokens_.empty()) return FormulaError{nullptr, FormulaErrorType::formulaEmpty};
    std::vector<FormulaTokenRef> groups;
    std::vector<ArgumentData> arguments;
    FormulaTokenRef previous;
    for (const auto& token : tokens_) {
        const FormulaToken* t = token.get();
        const FormulaToken* p = previous.get();
        auto fail = [&](FormulaErrorType type, FormulaTokenRef at = nullptr) {
            return FormulaError{at ? std::move(at) : token, type};
        };
        if (opensGroup(t)) {
            if (isOperand(p)) return fail(FormulaErrorType::groupMispreceded);
            groups.push_back(token);
            arguments.push_back(argumentDataOf(*t));
        } else if (formulaTokenIs<FormulaTokenParenthesisClose>(t)) {
            const auto* function = dynamic_cast<const FormulaTokenFunction*>(p);
            if (formulaTokenIs<FormulaTokenParenthesisOpen>(p) ||
                (function != nullptr &&
                 function->functionType() != int64_t(FormulaFunctionType::random))) {
                return fail(FormulaErrorType::groupEmpty);
            }
            if (formulaTokenIs<FormulaTokenArgumentSeparator>(p)) {
                return fail(FormulaErrorType::argumentSeparatorEmpty, previous);
            }
            if (groups.empty()) return fail(FormulaErrorType::groupUnopened);
            ArgumentData& d = arguments.back();
            if (d.argumentCount < d.minArguments ||
                (d.maxArguments != -1 && d.argumentCount > d.maxArguments)) {
                return fail(FormulaErrorType::groupArgumentsMismatch, groups.back());
            }
            groups.pop_back();
            arguments.pop_back();
        } else if (formulaTokenIs<FormulaTokenArgumentSeparator>(t)) {
            if (p == nullptr || opensGroup(p) || formulaTokenIs<FormulaTokenArgumentSeparator>(p) ||
                formulaTokenIs<FormulaTokenOperation>(p)) {
                return fail(FormulaErrorType::argumentSeparatorMispreceded);
            }
            if (groups.empty()) return fail(FormulaErrorType::argumentSeparatorAtRoot);
            ArgumentData& d = arguments.back();
            d.argumentCount++;
            if (d.maxArguments != -1 && d.argumentCount > d.maxArguments) {
                return fail(FormulaErrorType::argumentSeparatorMismatch);
            }
        } else if (formulaTokenIs<FormulaTokenValue>(t) || formulaTokenIs<FormulaTokenInput>(t)) {
            if (isOperand(p)) return fail(FormulaErrorType::valueMispreceded);
        } else if (formulaTokenIs<FormulaTokenOperation>(t)) {
            if (p == nullptr || opensGroup(p) || formulaTokenIs<FormulaTokenOperation>(p)) {
                return fail(FormulaErrorType::operationMispreceded);
            }
        }
        previous = token;
    }
    if (!groups.empty()) return FormulaError{groups.front(), FormulaErrorType::groupUnclosed};
    if (formulaTokenIs<FormulaTokenOperation>(previous.get())) {
        return FormulaError{previous, FormulaErrorType::operationAtEnd};
    }
    return std::nullopt;
}

// ---- Postfix ----

int DataConverterFormula::precedence(const FormulaToken& token) {
    if (dynamic_cast<const FormulaTokenParenthesis*>(&token) != nullptr) return 1;
    const auto* operation = dynamic_cast<const FormulaTokenOperation*>(&token);
    if (operation == nullptr) return 0;
    switch (static_cast<FormulaOperationType>(operation->operationType())) {
        case FormulaOperationType::add:
        case FormulaOperationType::subtract: return 2;
        // Modulo ranks with multiplication: an operation must outrank the
        // group tokens, or it pops the function whose argument it is.
        case FormulaOperationType::multiply:
        case FormulaOperationType::divide:
        case FormulaOperationType::modulo: return 3;
    }
    return 0;
}

void DataConverterFormula::reset() {
    // A bind resets its converter before it binds it again.
    releaseSource();
    randomCache_.clear();
    steps_.clear();
    queued_.clear();
    // Group tokens on the stack carry their argument count.
    struct Open {
        FormulaTokenRef token;
        int count;
    };
    std::vector<Open> stack;
    auto output = [&](const Open& open) {
        Step step{};
        const FormulaToken* t = open.token.get();
        if (const auto* value = dynamic_cast<const FormulaTokenValue*>(t)) {
            step.kind = Step::Kind::value;
            step.value = value;
        } else if (formulaTokenIs<FormulaTokenInput>(t)) {
            step.kind = Step::Kind::input;
        } else if (const auto* operation = dynamic_cast<const FormulaTokenOperation*>(t)) {
            step.kind = Step::Kind::operation;
            step.type = operation->operationType();
        } else if (const auto* function = dynamic_cast<const FormulaTokenFunction*>(t)) {
            step.kind = Step::Kind::function;
            step.type = function->functionType();
            step.count = open.count;
        } else {
            return;
        }
        steps_.push_back(step);
        queued_.push_back(open.token);
    };
    auto popToGroup = [&] {
        while (!stack.empty() && !opensGroup(stack.back().token.get())) {
            output(stack.back());
            stack.pop_back();
        }
    };
    const auto& tokens = tokens_.values();
    for (std::size_t i = 0; i < tokens.size(); i++) {
        const auto& token = tokens[i];
        const FormulaToken* t = token.get();
        if (formulaTokenIs<FormulaTokenValue>(t) || formulaTokenIs<FormulaTokenInput>(t)) {
            output({token, 0});
        } else if (formulaTokenIs<FormulaTokenOperation>(t)) {
            const int rank = precedence(*t);
            while (!stack.empty() && !formulaTokenIs<FormulaTokenParenthesisOpen>(stack.back().token.get()) &&
                   precedence(*stack.back().token) >= rank) {
                output(stack.back());
                stack.pop_back();
            }
            stack.push_back({token, 0});
        } else if (opensGroup(t)) {
            const bool closedAtOnce =
                i + 1 < tokens.size() && formulaTokenIs<FormulaTokenParenthesisClose>(tokens[i + 1].get());
            stack.push_back({token, closedAtOnce ? 0 : 1});
        } else if (formulaTokenIs<FormulaTokenParenthesisClose>(t)) {
            popToGroup();
            if (!stack.empty()) {
                if (formulaTokenIs<FormulaTokenFunction>(stack.back().token.get())) output(stack.back());
                stack.pop_back();
            }
        } else if (formulaTokenIs<FormulaTokenArgumentSeparator>(t)) {
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (opensGroup(it->token.get())) {
                    it->count++;
                    break;
                }
            }
            popToGroup();
        }
    }
    while (!stack.empty()) {
        output(stack.back());
        stack.pop_back();
    }
}

// ---- Evaluation ----

std::shared_ptr<DataValue> DataConverterFormula::convert(const std::shared_ptr<DataValue>& value,
                                                         DataBind* /*dataBind*/) {
    double input = 0;
    if (const auto* number = dynamic_cast<const DataValueNumber*>(value.get())) {
        input = number->value;
    } else if (const auto* index = dynamic_cast<const DataValueSymbolListIndex*>(value.get())) {
        input = static_cast<double>(index->value);
    } else {
        return std::make_shared<DataValueNumber>(0);
    }
    return std::make_shared<DataValueNumber>(evaluate(input));
}

double DataConverterFormula::evaluate(double input) {
    randomIndex_ = 0;
    stack_.clear();
    for (const Step& step : steps_) {
        switch (step.kind) {
            case Step::Kind::operation: {
                if (stack_.size() < 2) break;
                const double right = stack_.back();
                stack_.pop_back();
                const double left = stack_.back();
                stack_.back() = step.type >= 0 && step.type <= int64_t(FormulaOperationType::modulo)
                                    ? applyArithmetic(step.type, left, right)
                                    : 0;
                break;
            }
            case Step::Kind::function: {
                const double result = applyFunction(step.type, step.count);
                stack_.push_back(result);
                break;
            }
            case Step::Kind::input: stack_.push_back(input); break;
            case Step::Kind::value: stack_.push_back(step.value->operationValue()); break;
        }
    }
    return stack_.size() == 1 ? stack_.back() : 0;
}

double DataConverterFormula::applyFunction(int64_t type, int count) {
    arguments_.clear();
    for (int i = 0; i < count && !stack_.empty(); i++) {
        arguments_.push_back(stack_.back());
        stack_.pop_back();
    }
    // Popped last argument first.
    std::reverse(arguments_.begin(), arguments_.end());
    if (type < 0 || type >= formulaFunctionTypeCount) return 0;
    const auto& args = arguments_;
    switch (static_cast<FormulaFunctionType>(type)) {
        case FormulaFunctionType::min:
        case FormulaFunctionType::max: {
            if (args.empty()) return 0;
            const bool isMin = type == int64_t(FormulaFunctionType::min);
            double running = args.back();
            for (std::size_t i = args.size() - 1; i-- > 0;) {
                if (isMin ? args[i] < running : args[i] > running) running = args[i];
            }
            return running;
        }
        case FormulaFunctionType::pow:
        case FormulaFunctionType::atangent2:
            return args.size() < 2 ? 0 : applyArithmetic(functionArithmetic[type], args[0], args[1]);
        case FormulaFunctionType::random: {
            const double r = random(randomIndex_++);
            if (args.empty()) return r;
            if (args.size() == 1) return args[0] * r;
            return args[0] + (args[1] - args[0]) * r;
        }
        default:
            return args.empty() ? 0 : applyArithmetic(functionArithmetic[type], args[0], 0);
    }
}

double DataConverterFormula::random(std::size_t index) {
    auto draw = [this] { return std::generate_canonical<double, 53>(*generator_); };
    auto reseed = [this] {
        std::random_device device;
        randomSeed_ = std::uniform_int_distribution<uint32_t>()(device);
        generator_.emplace(randomSeed_);
    };
    if (randomMode() == RandomMode::always) {
        if (!generator_) reseed();
        return draw();
    }
    if (randomCache_.empty()) reseed();
    while (index >= randomCache_.size()) randomCache_.push_back(draw());
    return randomCache_[index];
}

std::shared_ptr<DataValue> DataConverterFormula::reverseConvert(const std::shared_ptr<DataValue>& /*value*/,
                                                                DataBind* /*dataBind*/) {
    return std::make_shared<DataValueNumber>(0);
}

// ---- Binds ----

void DataConverterFormula::update() {
    DataConverter::update();
    for (const auto& token : tokens_) token->update();
}

void DataConverterFormula::releaseSource() {
    if (auto source = source_.lock()) source->removeDependent(*this);
    source_.reset();
}

void DataConverterFormula::bindFromContext(DataContext* dataContext, DataBind* dataBind) {
    DataConverter::bindFromContext(dataContext, dataBind);
    if (dataContext != nullptr) {
        for (const auto& token : tokens_) {
            if (auto* bind = dynamic_cast<DataBindContext*>(token->dataBind())) bind->bindFromContext(*dataContext);
        }
    }
    // Follows one source at a time: the previous one must not dirty it later.
    const auto source = dataBind != nullptr ? dataBind->source() : nullptr;
    if (source == source_.lock()) return;
    releaseSource();
    if (!source) return;
    source->addDataBindContextDependent(std::static_pointer_cast<ViewModelValueDependent>(
        std::static_pointer_cast<DataConverterFormula>(shared_from_this())));
    source_ = source;
}

void DataConverterFormula::addDirt(int64_t /*dirt*/) {
    if (randomMode() == RandomMode::sourceChange) randomCache_.clear();
}

// ---- Copies and text ----

void DataConverterFormula::cloneParts(DataConverter& copy) const {
    auto& formula = static_cast<DataConverterFormula&>(copy);
    auto held = std::static_pointer_cast<DataConverterFormula>(formula.shared_from_this());
    for (const auto& token : tokens_) {
        auto tokenCopy = token->clone<FormulaToken>();
        if (!tokenCopy) continue;
        tokenCopy->setContext(nullableContext());
        tokenCopy->setFormula(held);
        if (DataBind* bind = token->dataBind()) {
            if (auto bindCopy = bind->clone<DataBind>()) {
                bindCopy->setContext(bind->nullableContext());
                bindCopy->setTarget(tokenCopy);
                tokenCopy->holdDataBind(bindCopy);
            }
        }
        formula.addItem(tokenCopy);
    }
}

std::string DataConverterFormula::toString() const {
    std::string text = "DataConverterFormula: " + name() + " -> ";
    for (const auto& token : tokens_) text += token->formulaText();
    return text;
}

}  // namespace kavo::model
