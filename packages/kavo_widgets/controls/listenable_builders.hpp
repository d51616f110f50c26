#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/listenable.hpp"
#include "utilities/observable/merged_listenable.hpp"

namespace kavo::ui {

using utilities::Listenable;
using utilities::Subscription;
using utilities::ValueListenable;

namespace detail {
inline Listenable* asListenable(Listenable* l) {
    return l;
}
inline Listenable* asListenable(const std::shared_ptr<utilities::MergedListenable>& l) {
    return l.get();
}
template <class T>
bool sameObservable(const T& a, const T& b) {
    return a == b;
}
// Merges of the same observables are equal, so rebuilding one keeps its subscription.
inline bool sameObservable(const std::shared_ptr<utilities::MergedListenable>& a,
                           const std::shared_ptr<utilities::MergedListenable>& b) {
    if (!a || !b) return a == b;
    return *a == *b;
}
}  // namespace detail

template <class T>
struct ListenableBuilderSettings {
    T listenable{};
    std::function<void(Build&, const T&, const ViewBuilder& child)> builder{};
    bool deferToTask = false;
};

// Rebuilds from `builder` whenever the observable notifies. T is a pointer to
// an observable (or a shared merge of several).
template <class T>
class ListenableBuilder : public ConfiguredView<ListenableBuilderSettings<T>> {
public:
    const T& value() const { return value_; }

protected:
    void initState() override {
        value_ = this->settings().listenable;
        subscribe();
    }
    void didUpdate(const ListenableBuilderSettings<T>& old) override {
        if (detail::sameObservable(old.listenable, this->settings().listenable)) return;
        subscription_.cancel();
        value_ = this->settings().listenable;
        subscribe();
    }
    void dispose() override { subscription_.cancel(); }
    void build(Build& b) override {
        if (this->settings().builder) this->settings().builder(b, value_, {});
    }

private:
    void subscribe() {
        if (Listenable* l = detail::asListenable(value_))
            subscription_ = l->listen([this] { onChange(); });
    }
    void onChange() {
        if (this->settings().deferToTask && this->scheduler() != nullptr) {
            QPointer<ListenableBuilder> self(this);
            this->scheduler()->scheduleTask(
                [self] {
                    if (self) self->update();
                },
                TaskPriority::touch);
            return;
        }
        update();
    }
    void update() {
        if (!this->mounted()) return;
        this->setState([this] { value_ = this->settings().listenable; });
    }

    T value_{};
    Subscription subscription_;
};

template <class T>
struct ValueListenableBuilderSettings {
    ValueListenable<T>* valueListenable = nullptr;
    std::function<void(Build&, const T&, const ViewBuilder& child)> builder{};
    ViewBuilder child{};
};

// Rebuilds with the current value whenever the observable value notifies.
template <class T>
class ValueListenableBuilder : public ConfiguredView<ValueListenableBuilderSettings<T>> {
protected:
    void initState() override { subscribe(); }
    void didUpdate(const ValueListenableBuilderSettings<T>& old) override {
        if (old.valueListenable != this->settings().valueListenable) subscribe();
    }
    void dispose() override { subscription_.cancel(); }
    void build(Build& b) override {
        const auto& s = this->settings();
        if (s.valueListenable != nullptr && s.builder)
            s.builder(b, s.valueListenable->value(), s.child);
    }

private:
    void subscribe() {
        subscription_.cancel();
        if (auto* l = this->settings().valueListenable)
            subscription_ = l->listen([this] { this->setState([] {}); });
    }
    Subscription subscription_;
};

struct ListenableCallbackSettings {
    Listenable* listenable = nullptr;
    std::function<void()> callback{};
    ViewBuilder child{};
};

// Calls `callback` on every notification without rebuilding.
class ListenableCallback : public ConfiguredView<ListenableCallbackSettings> {
protected:
    void initState() override { subscribe(); }
    void didUpdate(const ListenableCallbackSettings& old) override {
        if (old.listenable != settings().listenable) subscribe();
    }
    void dispose() override { subscription_.cancel(); }
    void build(Build& b) override { b.add(settings().child); }

private:
    void subscribe() {
        subscription_.cancel();
        if (auto* l = settings().listenable) {
            subscription_ = l->listen([this] {
                if (auto cb = settings().callback) cb();
            });
        }
    }
    Subscription subscription_;
};

template <class T, class C>
struct ConvertedValueListenableBuilderSettings {
    ValueListenable<T>* valueListenable = nullptr;
    std::function<C(const T&)> convert{};
    std::function<void(Build&, const C&, const ViewBuilder& child)> builder{};
    ViewBuilder child{};
};

// Rebuilds only when the converted value changes.
template <class T, class C>
class ConvertedValueListenableBuilder
    : public ConfiguredView<ConvertedValueListenableBuilderSettings<T, C>> {
public:
    const std::optional<C>& value() const { return value_; }

protected:
    void initState() override { take(); }
    void didUpdate(const ConvertedValueListenableBuilderSettings<T, C>& old) override {
        if (old.valueListenable != this->settings().valueListenable) take();
    }
    void dispose() override { subscription_.cancel(); }
    void build(Build& b) override {
        if (value_ && this->settings().builder)
            this->settings().builder(b, *value_, this->settings().child);
    }

private:
    void take() {
        subscription_.cancel();
        value_.reset();
        auto* l = this->settings().valueListenable;
        if (l == nullptr) return;
        value_ = this->settings().convert(l->value());
        subscription_ = l->listen([this] { onChange(); });
    }
    void onChange() {
        auto* l = this->settings().valueListenable;
        if (l == nullptr || !this->mounted()) return;
        C next = this->settings().convert(l->value());
        if (value_ && *value_ == next) return;
        this->setState([&] { value_ = std::move(next); });
    }
    std::optional<C> value_;
    Subscription subscription_;
};

template <class T>
struct FrozenValueListenableBuilderSettings {
    ValueListenable<T>* valueListenable = nullptr;
    bool frozen = false;
    std::function<void(Build&, const T&, const ViewBuilder& child)> builder{};
};

// Shows the observable's value, except that while `frozen` it keeps the value
// it showed and ignores notifications.
template <class T>
class FrozenValueListenableBuilder
    : public ConfiguredView<FrozenValueListenableBuilderSettings<T>> {
public:
    const std::optional<T>& value() const { return value_; }

protected:
    void initState() override { take(); }
    void didUpdate(const FrozenValueListenableBuilderSettings<T>& old) override {
        if (old.valueListenable != this->settings().valueListenable) take();
        if (old.frozen != this->settings().frozen) onChange();
    }
    void dispose() override { subscription_.cancel(); }
    void build(Build& b) override {
        if (value_ && this->settings().builder) this->settings().builder(b, *value_, {});
    }

private:
    void take() {
        subscription_.cancel();
        value_.reset();
        auto* l = this->settings().valueListenable;
        if (l == nullptr) return;
        value_ = l->value();
        subscription_ = l->listen([this] { onChange(); });
    }
    void onChange() {
        auto* l = this->settings().valueListenable;
        if (l == nullptr || this->settings().frozen || !this->mounted()) return;
        this->setState([&] { value_ = l->value(); });
    }
    std::optional<T> value_;
    Subscription subscription_;
};

// Builds with null when there is no observable, else as a ListenableBuilder.
template <class L>
ViewBuilder nullableListenableBuilder(L* listenable,
                                      std::function<void(Build&, L*, const ViewBuilder&)> builder) {
    return [listenable, builder](Build& b) {
        if (listenable == nullptr) {
            builder(b, nullptr, {});
            return;
        }
        b.add<ListenableBuilder<Listenable*>>(
            {.listenable = listenable,
             .builder = [listenable, builder](
                            Build& b, Listenable* const&,
                            const ViewBuilder& child) { builder(b, listenable, child); },
             .deferToTask = false});
    };
}

// Builds with null when there is no observable value, else with its value.
template <class T>
ViewBuilder nullableValueListenableBuilder(
    ValueListenable<T>* valueListenable,
    std::function<void(Build&, const T*, const ViewBuilder&)> builder) {
    return [valueListenable, builder](Build& b) {
        if (valueListenable == nullptr) {
            builder(b, nullptr, {});
            return;
        }
        b.add<ValueListenableBuilder<T>>(
            {.valueListenable = valueListenable,
             .builder = [builder](Build& b, const T& value,
                                  const ViewBuilder& child) { builder(b, &value, child); },
             .child = {}});
    };
}

// Two nested value builders, the first outside: a change of either rebuilds the inner part.
template <class A, class B>
ViewBuilder doubleValueListenableBuilder(ValueListenable<A>* first, ValueListenable<B>* second,
                                         std::function<void(Build&, const A&, const B&)> builder) {
    return [=](Build& b) {
        b.add<ValueListenableBuilder<A>>(
            {.valueListenable = first,
             .builder =
                 [=](Build& b, const A& a, const ViewBuilder&) {
                     b.add<ValueListenableBuilder<B>>(
                         {.valueListenable = second,
                          .builder = [=](Build& b, const B& bv,
                                         const ViewBuilder&) { builder(b, first->value(), bv); },
                          .child = {}});
                     (void)a;
                 },
             .child = {}});
    };
}

template <class A, class B, class C>
ViewBuilder tripleValueListenableBuilder(
    ValueListenable<A>* first, ValueListenable<B>* second, ValueListenable<C>* third,
    std::function<void(Build&, const A&, const B&, const C&)> builder) {
    return [=](Build& b) {
        b.add<ValueListenableBuilder<A>>(
            {.valueListenable = first,
             .builder =
                 [=](Build& b, const A&, const ViewBuilder&) {
                     b.add(doubleValueListenableBuilder<B, C>(
                         second, third, [=](Build& b, const B& bv, const C& cv) {
                             builder(b, first->value(), bv, cv);
                         }));
                 },
             .child = {}});
    };
}

// A view that rebuilds when any of `listenables` notifies; with none it builds
// once and never listens.
ViewBuilder rebuildWhen(std::vector<Listenable*> listenables,
                        std::function<void(Build&, const ViewBuilder& child)> builder);

}  // namespace kavo::ui
