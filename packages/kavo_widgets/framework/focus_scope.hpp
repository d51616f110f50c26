#pragma once

#include <functional>

#include <QMetaObject>
#include <QPointer>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

struct FocusScopeSettings {
    ViewBuilder child{};
    // Focus the first focusable widget inside when mounted.
    bool autofocus = false;
    // Told when keyboard focus enters or leaves the scope.
    std::function<void(bool)> onFocusChange{};
};

// Groups the keyboard focus of its subtree: knows whether focus is inside,
// remembers the widget focused last and gives focus back to it.
class FocusScope : public ConfiguredView<FocusScopeSettings> {
public:
    ~FocusScope() override;
    // The nearest scope at or above `from`; null when there is none.
    static FocusScope* of(const View& from);

    bool hasFocus() const { return hasFocus_; }
    QWidget* lastFocused() const { return lastFocused_; }
    // Focuses the widget focused last inside, else the first focusable one.
    void requestFocus();
    // Takes keyboard focus out of the scope.
    void unfocus();

protected:
    void initState() override;
    void dispose() override;
    void build(Build& b) override { b.add(settings().child); }

private:
    void focusChanged(QWidget* now);
    QWidget* firstFocusable() const;

    QMetaObject::Connection connection_;
    QPointer<QWidget> lastFocused_;
    bool hasFocus_ = false;
    bool autofocusPending_ = false;
};

}  // namespace kavo::ui
