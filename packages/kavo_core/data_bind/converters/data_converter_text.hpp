#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kavo_core/generated/data_converter_string_pad_base.hpp"
#include "kavo_core/generated/data_converter_string_remove_zeros_base.hpp"
#include "kavo_core/generated/data_converter_string_trim_base.hpp"
#include "kavo_core/generated/data_converter_to_string_base.hpp"

namespace kavo::model {

// Serves the placeholders of one ARGB colour; hue, saturation and lightness
// are worked out together on first use.
class ColorConverter {
public:
    explicit ColorConverter(uint32_t color) : color_(color) {}
    // The text of placeholder `marker`, none when it names no component.
    std::optional<std::string> component(char marker);

private:
    struct Hsl {
        int64_t hue, saturation, lightness;
    };
    const Hsl& hsl();

    uint32_t color_;
    std::optional<Hsl> hsl_;
};

class DataConverterToString : public DataConverterToStringBase {
public:
    static constexpr int64_t fixedDecimalsFlag = 1;
    static constexpr int64_t removeZerosFlag = 2;
    static constexpr int64_t commasFlag = 4;

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::string convertNumber(double number) const;
    std::string convertColor(uint32_t color) const;

protected:
    void flagsChanged(int64_t, int64_t) override { settingChanged(); }
    void decimalsChanged(int64_t, int64_t) override { settingChanged(); }
    void colorFormatChanged(const std::string&, const std::string&) override { settingChanged(); }
};

// Pad lengths count UTF-16 code units, as the designer's text fields do.
class DataConverterStringPad : public DataConverterStringPadBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;

protected:
    void lengthChanged(int64_t, int64_t) override { settingChanged(); }
    void textChanged(const std::string&, const std::string&) override { settingChanged(); }
    void padTypeChanged(int64_t, int64_t) override { settingChanged(); }
};

class DataConverterStringTrim : public DataConverterStringTrimBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;

protected:
    void trimTypeChanged(int64_t, int64_t) override { settingChanged(); }
};

class DataConverterStringRemoveZeros : public DataConverterStringRemoveZerosBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
};

}  // namespace kavo::model
