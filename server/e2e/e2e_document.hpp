#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/collab/coop_context.hpp"
#include "core/store/core.hpp"
#include "core/store/core_definitions.hpp"

namespace kavo::local_data {
class LocalDataPlatform;
}

namespace kavo::core {
class IntSettings;
}

namespace kavo::server::e2e {

// The one object kind of the suite: a name (text) and a count (integer).
class E2eNode : public core::Core {
public:
    static constexpr core::TypeKey typeKey = 2;
    static constexpr core::PropertyKey nameKey = 4;
    static constexpr core::PropertyKey countKey = 5;

    core::TypeKey coreType() const override { return typeKey; }
    bool hasProperty(core::PropertyKey key) const override {
        return key == nameKey || key == countKey;
    }
    void copy(const core::Core& source) override;
    void changeNonDefault() override;

    void setName(const std::string& value);
    void setCount(int64_t value);

    std::string name;
    int64_t count = 0;
};

class E2eDefinitions : public core::CoreDefinitions {
public:
    std::shared_ptr<core::Core> makeCoreInstance(core::TypeKey typeKey) const override;
    const core::AnyCoreFieldType* coreType(core::PropertyKey) const override { return nullptr; }
    bool isCoopProperty(core::PropertyKey key) const override;
    core::CoreValue getObjectProperty(const core::Core& object,
                                      core::PropertyKey key) const override;
    void setObjectPropertyCore(core::Core& object, core::PropertyKey key,
                               const core::CoreValue& value) const override;
    void resetAnimated(core::Core&, core::PropertyKey) const override {}
    void resetBinded(core::Core&, core::PropertyKey) const override {}
};

// What a store or the server holds: per object "type|name|count".
using Contents = std::map<std::pair<int64_t, int64_t>, std::string>;
Contents contentsOf(const core::ChangeSet& fullState);

// A document of the suite on the project's own collaboration client, with its
// persistence worker of unsent change sets on disk. "Killing" the client is
// destroying this object after its worker flushed, as the real worker would
// have done 4 s after the last change.
class E2eDocument : public core::CoopContext {
public:
    E2eDocument(std::shared_ptr<local_data::LocalDataPlatform> platform, std::string fileId,
                std::shared_ptr<core::IntSettings> settings);
    ~E2eDocument() override;

    bool isDocument() const override { return true; }

    // One captured operation: adds a node with a name.
    std::shared_ptr<E2eNode> addNode(const std::string& name);
    // One captured operation adding `count` nodes.
    void addNodes(const std::string& prefix, int count);
    // One captured operation: sets the node's count.
    void setCount(const core::Id& id, int64_t count);

    Contents contents() const;
    bool isConnected() const;
    int64_t connectionsLost() const { return connectionsLost_; }

protected:
    void connectionStateChanged(const core::CoopConnectionStatus& status) override;
    std::optional<core::ChangeValue> makeCoopChange(core::PropertyKey key,
                                                    const core::CoreValue& value) override;
    void applyCoopProperty(core::Core& object, core::PropertyKey key,
                           const core::Bytes& value) override;

private:
    bool connected_ = false;
    int64_t connectionsLost_ = 0;
};

}  // namespace kavo::server::e2e
