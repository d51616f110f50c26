// What every document asset shares: its place in the asset tree, its
// transient life-cycle state and its export behaviour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/asset_base.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::model {

class Backboard;

// Never stored: each kind computes it from what it knows and has decoded.
enum class AssetState : uint8_t { added, uploaded, analyzed, ready, error, replace, pending };
std::string_view assetStateName(AssetState state);

// Bits 0-1 of exportFlags. Stored data from files and peers may hold 3,
// which names nothing: it reads as the first value.
enum class ExportBehavior : uint8_t { automatic = 0, forced = 1, prevented = 2 };
// The index in exportTypeValue; out of range reads as embedded.
enum class ExportType : uint8_t { embedded = 0, referenced = 1, hosted = 2 };

// UI thread only. The document owns it; userData is not owned.
class Asset : public AssetBase, public DocumentHooks {
public:
    AssetState state() const { return state_.value(); }
    void setState(AssetState state) { state_.setValue(state); }
    utilities::ValueNotifier<AssetState>& stateNotifier() { return state_; }
    bool isReady() const { return state() == AssetState::ready; }
    bool hasError() const { return state() == AssetState::error; }

    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    bool isUploading() const { return isUploading_; }
    void setUploading(bool uploading) { isUploading_ = uploading; }

    // The asset parentId names, or null when it names nothing or no asset.
    Asset* parent() const;
    void setParent(Asset* parent);
    // Null outside a document with a backboard.
    Backboard* backboard() const;

    ExportBehavior exportBehavior() const;
    void setExportBehavior(ExportBehavior behavior);

    bool validate() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;

private:
    utilities::ValueNotifier<AssetState> state_{AssetState::added};
    void* userData_ = nullptr;
    bool isUploading_ = false;
};

}  // namespace kavo::model
