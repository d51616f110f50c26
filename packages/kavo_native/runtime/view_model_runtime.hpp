// View models of a runtime file as the editor's own animated controls drive
// them: instances, their typed properties, change listeners delivered once
// per advance, lists of nested instances and artboard-typed properties.
// Thin wrappers: every read and write goes to the library. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_native/runtime/advance_requests.hpp"
#include "kavo_native/runtime/view_model_bindings.hpp"

namespace kavo::native {

class FFIKavoArtboard;
class FFIStateMachine;
class FFIKavoBindableViewModelInstanceRuntime;

// A colour as 32-bit ARGB crosses the boundary; components 0 to 1 (sRGB).
struct RuntimeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    static RuntimeColor fromArgb(uint32_t argb);
    uint32_t toArgb() const;
    bool operator==(const RuntimeColor&) const = default;
};

// A value the root instance polls for changes after each advance.
class ViewModelInstanceObservableValue {
public:
    virtual ~ViewModelInstanceObservableValue() = default;
    // Delivers the value to its listeners when the library flags a change.
    virtual void handleListeners() = 0;
    // Drops every listener and leaves the root's list.
    virtual void clearListeners() = 0;
};

class FFIKavoViewModelInstanceRuntime;

// A property of an instance; keeps the instance's root alive.
class FFIViewModelInstanceValueRuntime {
public:
    FFIViewModelInstanceValueRuntime(ViewModelBindings& bindings, NativeHandle handle,
                                     std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root);
    virtual ~FFIViewModelInstanceValueRuntime();
    FFIViewModelInstanceValueRuntime(const FFIViewModelInstanceValueRuntime&) = delete;
    FFIViewModelInstanceValueRuntime& operator=(const FFIViewModelInstanceValueRuntime&) = delete;

    virtual void dispose();
    NativeHandle handle() const { return handle_; }
    FFIKavoBindableViewModelInstanceRuntime& root() const { return *root_; }

protected:
    ViewModelBindings& bindings_;
    NativeHandle handle_;
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root_;
};

// A property whose changes can be listened to. Listeners are kept in
// registration order, each once (same shared callback object).
template <class T>
class FFIViewModelInstanceObservableValueRuntime
    : public FFIViewModelInstanceValueRuntime,
      public ViewModelInstanceObservableValue,
      public std::enable_shared_from_this<FFIViewModelInstanceObservableValueRuntime<T>> {
public:
    using Listener = typename ListenerSet<T>::Callback;
    using FFIViewModelInstanceValueRuntime::FFIViewModelInstanceValueRuntime;
    ~FFIViewModelInstanceObservableValueRuntime() override;

    virtual T nativeValue() const = 0;
    virtual void setNativeValue(const T& value) = 0;
    T value() const { return nativeValue(); }
    // Writes, then asks the root for an advance.
    void setValue(const T& value);

    bool hasChanged() const;
    void clearChanges();

    void addListener(const Listener& listener);
    void removeListener(const Listener& listener);
    void clearListeners() override;
    void handleListeners() override;
    std::size_t listenerCount() const { return listeners_.size(); }

    void dispose() override;

private:
    void leaveRoot();
    ListenerSet<T> listeners_;
};

class FFIViewModelInstanceNumberRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<double> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    double nativeValue() const override;
    // Rounded to single precision on the way.
    void setNativeValue(const double& value) override;
};

class FFIViewModelInstanceStringRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<std::string> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    std::string nativeValue() const override;
    void setNativeValue(const std::string& value) override;
};

class FFIViewModelInstanceBooleanRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<bool> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    bool nativeValue() const override;
    void setNativeValue(const bool& value) override;
};

class FFIViewModelInstanceColorRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<RuntimeColor> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    RuntimeColor nativeValue() const override;
    void setNativeValue(const RuntimeColor& value) override;
};

// The selected value of an enum, as its text.
class FFIViewModelInstanceEnumRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<std::string> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    std::string nativeValue() const override;
    void setNativeValue(const std::string& value) override;
};

// Delivers true to its listeners each time it fired; writing true fires it.
class FFIViewModelInstanceTriggerRuntime final
    : public FFIViewModelInstanceObservableValueRuntime<bool> {
public:
    using FFIViewModelInstanceObservableValueRuntime::FFIViewModelInstanceObservableValueRuntime;
    bool nativeValue() const override { return true; }
    void setNativeValue(const bool& value) override;
    // Asks the root for an advance, then fires.
    void trigger();
};

class FFIViewModelInstanceListRuntime final : public FFIViewModelInstanceValueRuntime {
public:
    using FFIViewModelInstanceValueRuntime::FFIViewModelInstanceValueRuntime;
    std::size_t length() const;
    // Shares the list's root. RangeError naming "index" outside 0 to
    // length - 1; KavoError when the library answers no instance.
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> instanceAt(int64_t index) const;
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> operator[](int64_t index) const {
        return instanceAt(index);
    }
    // Appends the instance (its runtime handle goes to the library).
    void add(const FFIKavoViewModelInstanceRuntime& instance);
};

// An artboard prepared for an artboard-typed property; owns its handle.
class FFIBindableArtboard {
public:
    FFIBindableArtboard(ViewModelBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIBindableArtboard();
    FFIBindableArtboard(const FFIBindableArtboard&) = delete;
    FFIBindableArtboard& operator=(const FFIBindableArtboard&) = delete;
    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    ViewModelBindings& bindings_;
    NativeHandle handle_;
};

class FFIViewModelInstanceArtboardRuntime final : public FFIViewModelInstanceValueRuntime {
public:
    using FFIViewModelInstanceValueRuntime::FFIViewModelInstanceValueRuntime;
    // Asks the root for an advance, then points the property at the artboard.
    void setValue(const FFIBindableArtboard& artboard);
};

// An instance of a view model: finds its properties by path and delivers
// their changes to listeners in one pass per advance.
class FFIKavoViewModelInstanceRuntime : public AdvanceRequestMixin {
public:
    ~FFIKavoViewModelInstanceRuntime() override;
    FFIKavoViewModelInstanceRuntime(const FFIKavoViewModelInstanceRuntime&) = delete;
    FFIKavoViewModelInstanceRuntime& operator=(const FFIKavoViewModelInstanceRuntime&) = delete;

    std::string name() const;
    // Each null when the library finds no property of the kind at the path.
    std::shared_ptr<FFIViewModelInstanceNumberRuntime> number(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceStringRuntime> string(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceBooleanRuntime> boolean(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceColorRuntime> color(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceEnumRuntime> enumerator(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceTriggerRuntime> trigger(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceListRuntime> list(std::string_view path);
    std::shared_ptr<FFIViewModelInstanceArtboardRuntime> artboard(std::string_view path);
    // 0 once disposed, else the address of the library's instance.
    uint64_t nativeInstanceIdentity() const;

    // Delivers the changed observed values, over a copy of the list taken
    // first: values added or removed meanwhile count from the next pass.
    void handleCallbacks();
    void addCallback(const std::shared_ptr<ViewModelInstanceObservableValue>& value);
    void removeCallback(const ViewModelInstanceObservableValue* value);
    void clearCallbacks();
    std::size_t callbackCount() const { return callbacks_.size(); }

    void dispose();
    NativeHandle handle() const { return handle_; }
    bool isRoot() const { return root_ == nullptr; }

protected:
    FFIKavoViewModelInstanceRuntime(ViewModelBindings& bindings, NativeHandle handle,
                                    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root);
    // The root to hand to what this instance finds.
    virtual std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> sharedRoot() = 0;

    ViewModelBindings& bindings_;
    NativeHandle handle_;
    // Null when the instance is its own root.
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root_;

private:
    template <class Value>
    std::shared_ptr<Value> find(const NativeFunction<NativeHandle(NativeHandle, const char*)>& lookup,
                                std::string_view path);
    // Weak: a value that is gone is skipped, never reached; the address
    // finds the entry of a value that is being destroyed.
    struct Observed {
        const ViewModelInstanceObservableValue* value;
        std::weak_ptr<ViewModelInstanceObservableValue> weak;
    };
    std::vector<Observed> callbacks_;
};

// The only instances handed out; only these bind to artboards and machines.
class FFIKavoBindableViewModelInstanceRuntime final
    : public FFIKavoViewModelInstanceRuntime,
      public std::enable_shared_from_this<FFIKavoBindableViewModelInstanceRuntime> {
public:
    // A root instance over the handle, null for a null handle.
    static std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> make(
        ViewModelBindings& bindings, NativeHandle handle,
        std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root = nullptr);
    // An instance over the handle that shares this instance's root.
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> wrap(NativeHandle handle);
    FFIKavoBindableViewModelInstanceRuntime& rootInstance();

    // Public for make_shared only.
    FFIKavoBindableViewModelInstanceRuntime(
        ViewModelBindings& bindings, NativeHandle handle,
        std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root);

protected:
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> sharedRoot() override;
};

// A view model of a runtime file; owns its handle.
class FFIKavoViewModelRuntime {
public:
    FFIKavoViewModelRuntime(ViewModelBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIKavoViewModelRuntime();
    FFIKavoViewModelRuntime(const FFIKavoViewModelRuntime&) = delete;
    FFIKavoViewModelRuntime& operator=(const FFIKavoViewModelRuntime&) = delete;

    std::string name() const;
    // Root instances; null when the library makes none.
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> createInstance();
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> createDefaultInstance();
    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    ViewModelBindings& bindings_;
    NativeHandle handle_;
};

// The file-level entry points: an artboard's default view model and
// artboards to bind. Null for what the library does not find.
std::unique_ptr<FFIKavoViewModelRuntime> defaultArtboardViewModel(ViewModelBindings& bindings,
                                                                  NativeHandle file,
                                                                  const FFIKavoArtboard& artboard);
std::unique_ptr<FFIBindableArtboard> artboardToBind(ViewModelBindings& bindings, NativeHandle file,
                                                    std::string_view name);

// Binds the instance to an artboard or to a state machine's data.
void bindViewModelInstance(ViewModelBindings& bindings, const FFIKavoArtboard& artboard,
                           const FFIKavoBindableViewModelInstanceRuntime& instance);
void bindViewModelInstance(ViewModelBindings& bindings, const FFIStateMachine& machine,
                           const FFIKavoBindableViewModelInstanceRuntime& instance);

}  // namespace kavo::native
