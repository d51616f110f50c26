#pragma once

#include <string>
#include <utility>

namespace kavo::model {

// The module a script's text belongs to.
class ModuleDetails {
public:
    virtual ~ModuleDetails() = default;
    virtual std::string uniqueId() const = 0;
    virtual std::string moduleName() const = 0;
    virtual bool isReadOnly() const = 0;
};

// Module details of the model's own making, with fixed values.
class LocalModuleDetails : public ModuleDetails {
public:
    LocalModuleDetails(std::string uniqueId, std::string moduleName, bool readOnly = false)
        : uniqueId_(std::move(uniqueId)), moduleName_(std::move(moduleName)), readOnly_(readOnly) {}
    std::string uniqueId() const override { return uniqueId_; }
    std::string moduleName() const override { return moduleName_; }
    bool isReadOnly() const override { return readOnly_; }

private:
    std::string uniqueId_;
    std::string moduleName_;
    bool readOnly_;
};

// What a new code file holds until the workspace manager gives it its module;
// its text changes are not sent to the workspace meanwhile.
class InitialModuleDetails : public LocalModuleDetails {
public:
    InitialModuleDetails() : LocalModuleDetails("", "module") {}
};

}  // namespace kavo::model
