#pragma once

#include <algorithm>
#include <vector>

#include <QPointer>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

template <class T>
struct ScopeSettings {
    T value{};
    ViewBuilder child{};
};

// An inherited value: descendants look it up with of() (and are rebuilt when
// it changes to an unequal value) or find() (no dependency). The lookup starts
// at the asking view itself, so a scope's own child builder sees it.
template <class T>
class Scope : public ConfiguredView<ScopeSettings<T>> {
public:
    static Scope* nearest(const View& from) {
        for (const View* v = &from; v != nullptr; v = v->parentView()) {
            if (auto* s = dynamic_cast<const Scope*>(v)) return const_cast<Scope*>(s);
        }
        return nullptr;
    }
    static const T* of(View& from) {
        Scope* s = nearest(from);
        if (s == nullptr) return nullptr;
        s->addDependant(&from);
        return &s->settings().value;
    }
    static const T* find(const View& from) {
        Scope* s = nearest(from);
        return s == nullptr ? nullptr : &s->settings().value;
    }

protected:
    void build(Build& b) override { b.add(this->settings().child); }
    void didUpdate(const ScopeSettings<T>& old) override {
        if (old.value == this->settings().value) return;
        auto dependants = dependants_;
        for (auto& d : dependants) {
            if (d && d.data() != this && d->mounted()) d->didChangeDependencies();
        }
    }

private:
    void addDependant(View* view) {
        dependants_.erase(std::remove_if(dependants_.begin(), dependants_.end(),
                                         [](const QPointer<View>& p) { return !p; }),
                          dependants_.end());
        if (std::find(dependants_.begin(), dependants_.end(), view) == dependants_.end())
            dependants_.emplace_back(view);
    }
    std::vector<QPointer<View>> dependants_;
};

}  // namespace kavo::ui
