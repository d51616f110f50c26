#pragma once

#include "kavo_core/generated/data_converter_rounder_base.hpp"

namespace kavo::model {

// Rounds a number to `decimals` fraction digits (0 to 20) through its
// fixed-point text, an exact half away from zero; anything but a number
// gives 0.
class DataConverterRounder : public DataConverterRounderBase {
public:
    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;

protected:
    void decimalsChanged(int64_t, int64_t) override { settingChanged(); }
};

}  // namespace kavo::model
