// A 21-token formula with functions (a valid formula without random() has
// an odd number of tokens) evaluated on 100k inputs next to the
// same expression written in C++, and a group of four converters (calculate,
// range map, round, to string) on 100k inputs next to the same steps inline.
// The ratio ours / peer is the figure.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/data_bind/converters/data_converter_group.hpp"
#include "kavo_core/data_bind/converters/data_converter_operations.hpp"
#include "kavo_core/data_bind/converters/data_converter_range_mapper.hpp"
#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/converters/data_converter_text.hpp"
#include "kavo_core/data_bind/converters/formula/data_converter_formula.hpp"
#include "kavo_core/data_bind/converters/formula/formula_tokens.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "side_by_side.hpp"

namespace {

namespace model = kavo::model;

constexpr int kInputs = 100000;

double inputAt(int i) { return static_cast<double>(i % 977) * 0.37; }

// max({Input} * 2, 3) + sqrt({Input} + 1) - round({Input} / 7) % 5: 21 tokens,
// four of them functions and modulo among the operations.
enum class T { value, input, add, sub, mul, div, mod, open, close, comma, max, sqrt, round };
struct Spec {
    T kind;
    double value = 0;
};
const std::vector<Spec> kFormula = {
    {T::max},  {T::input}, {T::mul},   {T::value, 2}, {T::comma}, {T::value, 3}, {T::close},
    {T::add},  {T::sqrt},  {T::input}, {T::add},      {T::value, 1}, {T::close}, {T::sub},
    {T::round}, {T::input}, {T::div},  {T::value, 7}, {T::close}, {T::mod},      {T::value, 5},
};

double inlineFormula(double x) {
    const double rounded = std::round(x / 7);
    return std::max(x * 2, 3.0) + std::sqrt(x + 1) - (rounded - 5 * std::floor(rounded / 5));
}

std::shared_ptr<model::FormulaToken> makeToken(const Spec& spec) {
    auto operation = [](model::FormulaOperationType type) {
        auto token = std::make_shared<model::FormulaTokenOperation>();
        token->setOperationType(static_cast<int64_t>(type));
        return token;
    };
    auto function = [](model::FormulaFunctionType type) {
        auto token = std::make_shared<model::FormulaTokenFunction>();
        token->setFunctionType(static_cast<int64_t>(type));
        return token;
    };
    switch (spec.kind) {
        case T::value: {
            auto token = std::make_shared<model::FormulaTokenValue>();
            token->setOperationValue(spec.value);
            return token;
        }
        case T::input: return std::make_shared<model::FormulaTokenInput>();
        case T::add: return operation(model::FormulaOperationType::add);
        case T::sub: return operation(model::FormulaOperationType::subtract);
        case T::mul: return operation(model::FormulaOperationType::multiply);
        case T::div: return operation(model::FormulaOperationType::divide);
        case T::mod: return operation(model::FormulaOperationType::modulo);
        case T::open: return std::make_shared<model::FormulaTokenParenthesisOpen>();
        case T::close: return std::make_shared<model::FormulaTokenParenthesisClose>();
        case T::comma: return std::make_shared<model::FormulaTokenArgumentSeparator>();
        case T::max: return function(model::FormulaFunctionType::max);
        case T::sqrt: return function(model::FormulaFunctionType::sqrt);
        case T::round: return function(model::FormulaFunctionType::round);
    }
    return nullptr;
}

void BM_Formula(benchmark::State& state) {
    model::KavoFile file;
    auto formula = file.addObject(std::make_shared<model::DataConverterFormula>());
    file.batchSync([&] {
        for (const Spec& spec : kFormula) {
            auto token = makeToken(spec);
            token->setFormulaId(formula->id());
            token->setOrder(formula->tokens().nextFractionalIndex());
            file.addObject(token);
        }
    });
    formula->reset();
    std::vector<std::shared_ptr<model::DataValue>> inputs;
    for (int i = 0; i < kInputs; ++i) inputs.push_back(std::make_shared<model::DataValueNumber>(inputAt(i)));
    double sink = 0;
    kavo::bench::sideBySide(
        state, "inline C++", 0,
        [&] {
            for (const auto& input : inputs) {
                sink += static_cast<model::DataValueNumber&>(*formula->convert(input, nullptr)).value;
            }
        },
        [&] {
            for (const auto& input : inputs) {
                sink += inlineFormula(static_cast<model::DataValueNumber&>(*input).value);
            }
        });
    benchmark::DoNotOptimize(sink);
    state.counters["tokens"] = static_cast<double>(formula->tokens().length());
    state.counters["inputs"] = kInputs;
}
BENCHMARK(BM_Formula)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConverterGroup(benchmark::State& state) {
    model::KavoFile file;
    auto group = file.addObject(std::make_shared<model::DataConverterGroup>());
    auto calculate = std::make_shared<model::DataConverterOperationValue>();
    calculate->setOperationType(static_cast<int64_t>(model::ArithmeticOperation::multiply));
    calculate->setOperationValue(1.5);
    auto mapper = std::make_shared<model::DataConverterRangeMapper>();
    mapper->setMinInput(0);
    mapper->setMaxInput(1000);
    mapper->setMinOutput(0);
    mapper->setMaxOutput(1);
    auto rounder = std::make_shared<model::DataConverterRounder>();
    rounder->setDecimals(2);
    auto toString = std::make_shared<model::DataConverterToString>();
    file.batchSync([&] {
        for (const std::shared_ptr<model::DataConverter>& step :
             std::vector<std::shared_ptr<model::DataConverter>>{calculate, mapper, rounder, toString}) {
            file.addObject(step);
            auto item = std::make_shared<model::DataConverterGroupItem>();
            item->setGroupId(group->id());
            item->setConverterId(step->id());
            item->setOrder(group->items().nextFractionalIndex());
            file.addObject(item);
        }
    });
    std::vector<std::shared_ptr<model::DataValue>> inputs;
    for (int i = 0; i < kInputs; ++i) inputs.push_back(std::make_shared<model::DataValueNumber>(inputAt(i)));
    std::size_t sink = 0;
    kavo::bench::sideBySide(
        state, "inline steps", 0,
        [&] {
            for (const auto& input : inputs) {
                sink += static_cast<model::DataValueString&>(*group->convert(input, nullptr)).value.size();
            }
        },
        [&] {
            char buffer[64];
            for (const auto& input : inputs) {
                const double scaled = static_cast<model::DataValueNumber&>(*input).value * 1.5;
                const double t = (scaled - 0) / (1000 - 0);
                const double mapped = 1 * t + (1 - t) * 0;
                const double rounded = std::round(mapped * 100) / 100;
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded);
                sink += std::string(buffer, written.ptr).size();
            }
        });
    benchmark::DoNotOptimize(sink);
    state.counters["inputs"] = kInputs;
}
BENCHMARK(BM_ConverterGroup)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
