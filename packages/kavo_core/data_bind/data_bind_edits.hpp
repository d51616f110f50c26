#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/store/id.hpp"
#include "fractional/fractional_index.hpp"
#include "kavo_core/data_convert/data_converter_type.hpp"

namespace kavo::model {

class BindableProperty;
class DataBind;
class DataBindContext;
class DataConverter;
class KavoFile;
class ViewModelProperty;

// The per-file keeper of binds and converters the edits work on; the
// data-bind manager is one.
class DataBindToolHost {
public:
    virtual ~DataBindToolHost() = default;
    // The open file's document, none while no file is loaded.
    virtual KavoFile* core() const = 0;
    // The file's binds in insertion order.
    virtual std::vector<std::shared_ptr<DataBind>> dataBinds() const = 0;
    virtual void addDataBind(const std::shared_ptr<DataBind>& bind) = 0;
    // The file's converters in their order.
    virtual std::vector<std::shared_ptr<DataConverter>> dataConverters() const = 0;
    virtual bool createRelativeDataBinds() const = 0;
    virtual void registerDataConverter(const std::shared_ptr<DataConverter>& converter) = 0;
    virtual void onBindsChanged() = 0;
    virtual void onDataConvertersChanged() = 0;
};

enum class BindablePropertyType : uint8_t {
    number,
    string,
    boolean,
    enumerator,
    color,
    trigger,
    integer,
    asset,
    list,
    artboard,
    viewModel,
};

// The editing operations that make binds, converters and bindable
// properties. Only bindObjects and addDataConverter open a batch of their
// own; the rest leave batching and undo to the caller.
class DataBindEdits {
public:
    explicit DataBindEdits(DataBindToolHost& host) : host_(host) {}

    std::shared_ptr<DataBind> findDataBind(const core::Id& targetId, core::PropertyKey propertyKey) const;
    bool sourceRootIsGlobalViewModel(const core::IdList& path) const;
    bool isGlobalSource(const DataBindContext& context) const;
    void setSourcePathIds(DataBindContext& context, const core::IdList& path) const;
    std::shared_ptr<DataBindContext> createDataBindContext(core::PropertyKey propertyKey,
                                                           const core::Id& targetId, int64_t flags = 0,
                                                           const core::IdList& sourcePathIds = {}) const;
    void bindObjects(const std::vector<std::shared_ptr<core::Core>>& objects, core::PropertyKey propertyKey,
                     bool capture, const ViewModelProperty* viewModelProperty,
                     bool targetToSource = false, bool twoWay = false) const;

    std::shared_ptr<DataConverter> addDataConverter(
        DataConverterType type, std::optional<fractional::FractionalIndex> order = std::nullopt) const;
    static std::shared_ptr<DataConverter> makeDataConverter(DataConverterType type);
    // A trigger converter is shared; every other kind is made anew.
    std::shared_ptr<DataConverter> getOrCreateDataConverter(DataConverterType type) const;
    // The file's converter for a system conversion, made on first need.
    std::shared_ptr<DataConverter> systemConverter(SystemDataConverters kind) const;

    std::shared_ptr<BindableProperty> addBindableProperty(BindablePropertyType type, int64_t flags,
                                                          const core::IdList& sourcePathIds) const;
    std::shared_ptr<BindableProperty> bindablePropertyFromViewModelProp(
        const ViewModelProperty& viewModelProperty, int64_t flags, const core::IdList& sourcePathIds) const;
    static BindablePropertyType bindablePropertyTypeFor(core::TypeKey viewModelPropertyType);

private:
    DataBindToolHost& host_;
};

}  // namespace kavo::model
