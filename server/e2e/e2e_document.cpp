#include "e2e_document.hpp"

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::server::e2e {

namespace {

std::string describe(int64_t type, const std::string& name, int64_t count) {
    return std::to_string(type) + "|" + name + "|" + std::to_string(count);
}

core::Bytes varUint(uint64_t value) {
    native::BinaryWriter writer(10);
    writer.writeVarUint(value);
    return writer.toBytes();
}

int64_t readVarUint(const core::Bytes& bytes) {
    native::BinaryReader reader(bytes);
    return static_cast<int64_t>(reader.readVarUint());
}

}  // namespace

void E2eNode::copy(const core::Core& source) {
    const auto& node = static_cast<const E2eNode&>(source);
    name = node.name;
    count = node.count;
}

void E2eNode::changeNonDefault() {
    if (!name.empty()) onPropertyChanged(nameKey, name, name);
    if (count != 0) onIntPropertyChanged(countKey, count, count);
}

void E2eNode::setName(const std::string& value) {
    if (name == value) return;
    std::string from = name;
    name = value;
    onPropertyChanged(nameKey, from, value);
}

void E2eNode::setCount(int64_t value) {
    if (count == value) return;
    int64_t from = count;
    count = value;
    onIntPropertyChanged(countKey, from, value);
}

std::shared_ptr<core::Core> E2eDefinitions::makeCoreInstance(core::TypeKey typeKey) const {
    return typeKey == E2eNode::typeKey ? std::make_shared<E2eNode>() : nullptr;
}

bool E2eDefinitions::isCoopProperty(core::PropertyKey key) const {
    return key == core::addedPropertyKey || key == core::removedPropertyKey ||
           key == E2eNode::nameKey || key == E2eNode::countKey;
}

core::CoreValue E2eDefinitions::getObjectProperty(const core::Core& object,
                                                  core::PropertyKey key) const {
    const auto& node = static_cast<const E2eNode&>(object);
    if (key == E2eNode::nameKey) return node.name;
    if (key == E2eNode::countKey) return node.count;
    return {};
}

void E2eDefinitions::setObjectPropertyCore(core::Core& object, core::PropertyKey key,
                                           const core::CoreValue& value) const {
    auto& node = static_cast<E2eNode&>(object);
    if (key == E2eNode::nameKey) node.setName(std::get<std::string>(value));
    if (key == E2eNode::countKey) node.setCount(std::get<int64_t>(value));
}

Contents contentsOf(const core::ChangeSet& fullState) {
    std::map<std::pair<int64_t, int64_t>, std::tuple<int64_t, std::string, int64_t>> objects;
    for (const auto& object : fullState.objects()) {
        auto& [type, name, count] = objects[{object.objectId.client(), object.objectId.object()}];
        for (const auto& change : object.changes) {
            if (change.key == 1) type = readVarUint(change.value);
            if (change.key == E2eNode::nameKey)
                name.assign(change.value.begin(), change.value.end());
            if (change.key == E2eNode::countKey) count = readVarUint(change.value);
        }
    }
    Contents contents;
    for (const auto& [id, value] : objects) {
        contents[id] = describe(std::get<0>(value), std::get<1>(value), std::get<2>(value));
    }
    return contents;
}

E2eDocument::E2eDocument(std::shared_ptr<local_data::LocalDataPlatform> platform,
                         std::string fileId, std::shared_ptr<core::IntSettings> settings)
    : CoopContext(std::make_shared<E2eDefinitions>()) {
    setPersist(core::KavoPersist::make(std::move(platform), std::move(fileId)));
    setIntSettings(std::move(settings));
    auto options = std::make_shared<core::CoopClientOptions>();
    options->random = [] { return 0.0; };
    setCoopClientOptions(options);
}

E2eDocument::~E2eDocument() {
    dispose();
}

std::shared_ptr<E2eNode> E2eDocument::addNode(const std::string& name) {
    auto node = addObject(std::make_shared<E2eNode>());
    node->setName(name);
    captureJournalEntry();
    return node;
}

void E2eDocument::addNodes(const std::string& prefix, int count) {
    for (int i = 0; i < count; i++)
        addObject(std::make_shared<E2eNode>())->setName(prefix + " " + std::to_string(i));
    captureJournalEntry();
}

void E2eDocument::setCount(const core::Id& id, int64_t count) {
    auto node = resolve<E2eNode>(id);
    if (!node) throw std::runtime_error("no node " + id.toString());
    node->setCount(count);
    captureJournalEntry();
}

Contents E2eDocument::contents() const {
    Contents out;
    for (const auto& [id, object] : objects()) {
        const auto& node = static_cast<const E2eNode&>(*object);
        out[{id.client(), id.object()}] = describe(node.coreType(), node.name, node.count);
    }
    return out;
}

void E2eDocument::connectionStateChanged(const core::CoopConnectionStatus& status) {
    const bool connected = status.state == core::CoopConnectionState::connected;
    if (connected_ && !connected) ++connectionsLost_;
    connected_ = connected;
    core::CoopContext::connectionStateChanged(status);
}

bool E2eDocument::isConnected() const {
    return coopClient() && coopClient()->status().state == core::CoopConnectionState::connected;
}

std::optional<core::ChangeValue> E2eDocument::makeCoopChange(core::PropertyKey key,
                                                             const core::CoreValue& value) {
    if (key == E2eNode::nameKey) {
        const auto& text = std::get<std::string>(value);
        return core::Bytes(text.begin(), text.end());
    }
    if (key == E2eNode::countKey) return varUint(static_cast<uint64_t>(std::get<int64_t>(value)));
    return CoopContext::makeCoopChange(key, value);
}

void E2eDocument::applyCoopProperty(core::Core& object, core::PropertyKey key,
                                    const core::Bytes& value) {
    auto& node = static_cast<E2eNode&>(object);
    if (key == E2eNode::nameKey) node.setName(std::string(value.begin(), value.end()));
    if (key == E2eNode::countKey) node.setCount(readVarUint(value));
}

}  // namespace kavo::server::e2e
