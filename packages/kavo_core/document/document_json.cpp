#include "kavo_core/document/document_json.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "fractional/fractional_index_json.hpp"
#include "kavo_core/definitions/property_lookup.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

// Keys from here on are not listed.
constexpr core::PropertyKey firstUnlistedJsonKey = 255;

// Keeps the order keys were written in, so properties list in key order.
using OrderedJson = nlohmann::ordered_json;

OrderedJson idJson(const core::Id& id) { return OrderedJson(id.toJson()); }

OrderedJson idListJson(const core::IdList& ids) {
    auto list = OrderedJson::array();
    for (const auto& id : ids) list.push_back(idJson(id));
    return list;
}

}  // namespace

nlohmann::ordered_json getProperty(const core::Core& object, core::PropertyKey propertyKey) {
    const auto kind = lookup::fieldKind(propertyKey);
    if (!kind) return nullptr;
    switch (*kind) {
        case FieldKind::id:
            return idJson(KavoCoreContext::getId(object, propertyKey));
        case FieldKind::uint:
            return KavoCoreContext::getUint(object, propertyKey);
        case FieldKind::listId:
            return idListJson(KavoCoreContext::getListId(object, propertyKey));
        case FieldKind::string:
            return KavoCoreContext::getString(object, propertyKey);
        case FieldKind::bytes: {
            const auto& bytes = KavoCoreContext::getBytes(object, propertyKey);
            return nlohmann::ordered_json(std::vector<int>(bytes.begin(), bytes.end()));
        }
        case FieldKind::doubleValue:
            return KavoCoreContext::getDouble(object, propertyKey);
        case FieldKind::boolean:
            return KavoCoreContext::getBool(object, propertyKey);
        case FieldKind::color:
            return KavoCoreContext::getColor(object, propertyKey);
        case FieldKind::fractionalIndex:
            return OrderedJson(fractional::toJson(KavoCoreContext::getFractionalIndex(object, propertyKey)));
        case FieldKind::intValue:
        case FieldKind::callback:
            return nullptr;
    }
    return nullptr;
}

nlohmann::ordered_json getProperties(const core::Core& object) {
    auto properties = nlohmann::ordered_json::object();
    for (core::PropertyKey key = 0; key < firstUnlistedJsonKey; ++key) {
        if (!object.hasProperty(key)) continue;
        std::string name(lookup::propertyKeyName(key));
        if (name == "unknown") name = "unknown(" + std::to_string(key) + ")";
        properties[name] = getProperty(object, key);
    }
    return properties;
}

nlohmann::ordered_json kavoToMap(const KavoFile& file) {
    std::vector<const core::Core*> objects;
    objects.reserve(file.objects().size());
    for (const auto& [id, object] : file.objects()) objects.push_back(object.get());
    std::sort(objects.begin(), objects.end(), [](const core::Core* a, const core::Core* b) {
        if (a->id().client() != b->id().client()) return a->id().client() < b->id().client();
        return a->id().object() < b->id().object();
    });
    auto list = nlohmann::ordered_json::array();
    for (const core::Core* object : objects) {
        list.push_back({{"id", idJson(object->id())},
                        {"coreType", object->coreType()},
                        {"name", std::string(lookup::objectName(object->coreType()))},
                        {"properties", getProperties(*object)}});
    }
    return {{"fileId", file.fileId()}, {"objects", std::move(list)}};
}

std::string kavoToJson(const KavoFile& file) { return kavoToMap(file).dump(1); }

}  // namespace kavo::model
