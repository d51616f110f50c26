// Objects that run the code of a script asset: each holds its script asset
// and goes when that asset is removed.
#pragma once

#include "kavo_core/assets/file_asset_user.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "kavo_core/generated/scripted_data_converter_base.hpp"
#include "kavo_core/generated/scripted_drawable_base.hpp"
#include "kavo_core/generated/scripted_interpolator_base.hpp"
#include "kavo_core/generated/scripted_listener_action_base.hpp"
#include "kavo_core/generated/scripted_path_effect_base.hpp"
#include "kavo_core/generated/scripted_transition_condition_base.hpp"

namespace kavo::model {

template <class Base>
class ScriptedUser : public FileAssetUser<Base, ScriptAsset> {
public:
    core::Id referencedAssetId() const override { return Base::scriptAssetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return Base::scriptAssetIdPropertyKey; }

protected:
    void scriptAssetIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) override {
        this->attachNamedAsset();
    }
    void writeAssetId(const core::Id& id) override { Base::setScriptAssetId(id); }
};

class ScriptedDrawable : public ScriptedUser<ScriptedDrawableBase> {};
class ScriptedDataConverter : public ScriptedUser<ScriptedDataConverterBase> {};
class ScriptedPathEffect : public ScriptedUser<ScriptedPathEffectBase> {};
class ScriptedInterpolator : public ScriptedUser<ScriptedInterpolatorBase> {};
class ScriptedListenerAction : public ScriptedUser<ScriptedListenerActionBase> {};
class ScriptedTransitionCondition : public ScriptedUser<ScriptedTransitionConditionBase> {};

}  // namespace kavo::model
