#pragma once

#include <memory>

#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/generated/data_bind_context_base.hpp"

namespace kavo::model {

// A bind whose source is named by a path of ids and resolved in the data
// context of whoever holds the bind. Stays registered with at most one source
// value: a new source releases the previous one.
class DataBindContext : public DataBindContextBase {
public:
    DataBindContext();
    ~DataBindContext() override;

    bool isContextBind() const override { return true; }
    void bindFromContext(DataContext& dataContext) override;
    void unbind() override;

    // The context it was last bound in, none once that is gone.
    std::shared_ptr<DataContext> dataContext() const { return dataContext_.lock(); }
    bool validatePath() const;
    bool isValid() override;
    DataType sourceDataType() const override;
    DataType targetDataType() const override;
    void resetPlayback() override;

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void sourcePathIdsChanged(const core::IdList& from, const core::IdList& to) override;

private:
    void releaseSource();
    void onTargetPropertyChanged();
    std::shared_ptr<core::Core> lastPathObject() const;

    core::PropertyListenerRef targetListener_;
    core::Core* listenedTarget_ = nullptr;
    std::weak_ptr<DataContext> dataContext_;
};

}  // namespace kavo::model
