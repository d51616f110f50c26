#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/generated/view_model_instance_artboard_base.hpp"
#include "kavo_core/generated/view_model_instance_asset_base.hpp"
#include "kavo_core/generated/view_model_instance_boolean_base.hpp"
#include "kavo_core/generated/view_model_instance_color_base.hpp"
#include "kavo_core/generated/view_model_instance_enum_base.hpp"
#include "kavo_core/generated/view_model_instance_number_base.hpp"
#include "kavo_core/generated/view_model_instance_string_base.hpp"
#include "kavo_core/generated/view_model_instance_symbol_list_index_base.hpp"
#include "kavo_core/generated/view_model_instance_trigger_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

// How a kind's playback change travels on.
struct PlaybackRule {
    bool writesBackToBound;
    bool marksChanged;
};
inline constexpr PlaybackRule designedValueRule{true, true};

// The design-to-playback path every kind with a playback value shares: a
// change of the effective design value dirties the binds and becomes the
// playback value; a playback change runs the shared tail.
template <class Base, class T, PlaybackRule rule = designedValueRule>
class PlaybackValueKind : public Base {
public:
    std::optional<std::string> jsonValue() const override { return jsonText(this->propertyValue()); }

protected:
    void propertyValueChanged(std::conditional_t<std::is_scalar_v<T>, T, const T&> /*from*/,
                              std::conditional_t<std::is_scalar_v<T>, T, const T&> to) override {
        this->addDirt(ViewModelInstanceValue::bindingsDirt);
        this->setPlaybackValue(to);
    }
    void playbackValueChanged(std::conditional_t<std::is_scalar_v<T>, T, const T&> /*from*/,
                              std::conditional_t<std::is_scalar_v<T>, T, const T&> /*to*/) override {
        this->afterPlaybackChange(rule.writesBackToBound, rule.marksChanged);
        onPlayback();
    }
    void writeBackToBound() override {
        if constexpr (rule.writesBackToBound) {
            if (this->propertyValueBound().has_value()) this->propertyValueBind(this->playbackValue());
        }
    }
    virtual void onPlayback() {}
    virtual std::optional<std::string> jsonText(std::conditional_t<std::is_scalar_v<T>, T, const T&>) const {
        return std::nullopt;
    }
};

class ViewModelInstanceNumber : public PlaybackValueKind<ViewModelInstanceNumberBase, double> {
public:
    static constexpr DataType dataType = DataType::number;

protected:
    std::optional<std::string> jsonText(double value) const override;
};

class ViewModelInstanceString : public PlaybackValueKind<ViewModelInstanceStringBase, std::string> {
public:
    static constexpr DataType dataType = DataType::string;

protected:
    std::optional<std::string> jsonText(const std::string& value) const override { return value; }
};

class ViewModelInstanceBoolean : public PlaybackValueKind<ViewModelInstanceBooleanBase, bool> {
public:
    static constexpr DataType dataType = DataType::boolean;

protected:
    std::optional<std::string> jsonText(bool value) const override { return value ? "true" : "false"; }
};

class ViewModelInstanceColor : public PlaybackValueKind<ViewModelInstanceColorBase, int64_t> {
public:
    static constexpr DataType dataType = DataType::color;

protected:
    std::optional<std::string> jsonText(int64_t value) const override;
};

class ViewModelInstanceEnum : public PlaybackValueKind<ViewModelInstanceEnumBase, core::Id> {
public:
    static constexpr DataType dataType = DataType::enumType;
};

class ViewModelInstanceAsset : public PlaybackValueKind<ViewModelInstanceAssetBase, core::Id> {};

// Artboard changes are not reported as changes to conditions.
class ViewModelInstanceArtboard
    : public PlaybackValueKind<ViewModelInstanceArtboardBase, core::Id, PlaybackRule{true, false}> {
public:
    static constexpr DataType dataType = DataType::artboard;
};

class ViewModelInstanceSymbolListIndex
    : public PlaybackValueKind<ViewModelInstanceSymbolListIndexBase, int64_t, PlaybackRule{false, true}> {
public:
    static constexpr DataType dataType = DataType::attributeListIndex;
};

// Counts fires; cleared back to the design value every frame.
class ViewModelInstanceTrigger
    : public PlaybackValueKind<ViewModelInstanceTriggerBase, int64_t, PlaybackRule{false, true}> {
public:
    static constexpr DataType dataType = DataType::trigger;

    void fire(const CallbackData& data) override;
    void trigger() { setPlaybackValue(playbackValue() + 1); }
    using ViewModelInstanceValue::advanced;
    void advanced(VisitedInstances& visited) override;
    utilities::ChangeNotifier& triggerNotifier() { return triggerNotifier_; }

protected:
    void onPlayback() override { triggerNotifier_.notifyListeners(); }

private:
    utilities::ChangeNotifier triggerNotifier_;
};

}  // namespace kavo::model
