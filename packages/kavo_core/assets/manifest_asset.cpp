#include "kavo_core/assets/manifest_asset.hpp"

#include "kavo_core/assets/file_asset_contents.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {

namespace {

void writeManifestSection(native::BinaryWriter& out, uint64_t sectionId,
                          const native::BinaryWriter& body) {
    out.writeVarUint(sectionId);
    const auto bytes = body.uint8Buffer();
    out.writeVarUint(bytes.size());
    out.write(bytes);
}

}  // namespace

void ManifestAsset::addNames(const std::map<int64_t, std::string>& names) {
    for (const auto& [index, name] : names) names_[index] = name;
}

void ManifestAsset::addPaths(const std::vector<std::vector<int64_t>>& paths) {
    paths_.insert(paths_.end(), paths.begin(), paths.end());
}

std::vector<uint8_t> ManifestAsset::encode() const {
    native::BinaryWriter out;
    if (!names_.empty()) {
        native::BinaryWriter body;
        body.writeVarUint(names_.size());
        for (const auto& [index, name] : names_) {
            body.writeVarUint(static_cast<uint64_t>(index));
            body.writeString(name);
        }
        writeManifestSection(out, 0, body);
    }
    if (!paths_.empty()) {
        native::BinaryWriter body;
        body.writeVarUint(paths_.size());
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            body.writeVarUint(i);
            body.writeVarUint(paths_[i].size());
            for (int64_t element : paths_[i]) body.writeVarUint(static_cast<uint64_t>(element));
        }
        writeManifestSection(out, 1, body);
    }
    return out.toBytes();
}

void ManifestAsset::write(FileAssetContents& contents) const { contents.setBytes(encode()); }

}  // namespace kavo::model
