// The table of names and data-binding paths that a runtime file refers to
// by index.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/manifest_asset_base.hpp"

namespace kavo::model {

class FileAssetContents;

class ManifestAsset : public ManifestAssetBase {
public:
    void addNames(const std::map<int64_t, std::string>& names);
    void addPaths(const std::vector<std::vector<int64_t>>& paths);
    const std::map<int64_t, std::string>& names() const { return names_; }
    const std::vector<std::vector<int64_t>>& paths() const { return paths_; }
    // Encodes the sections and stores them as the contents' bytes.
    void write(FileAssetContents& contents) const;
    std::vector<uint8_t> encode() const;
    bool decode(std::span<const uint8_t> /*bytes*/) override { return true; }
    std::string fileExtension() const override { return "man"; }

private:
    std::map<int64_t, std::string> names_;
    std::vector<std::vector<int64_t>> paths_;
};

}  // namespace kavo::model
