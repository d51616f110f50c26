#pragma once

#include <memory>

#include <QPointF>

#include "kavo_widgets/controls/cursor.hpp"
#include "kavo_widgets/controls/propagating_listener.hpp"
#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::ui {

struct CursorViewSettings {
    ViewBuilder child{};
    PropagatingHandler onPointerDown{};
    PropagatingHandler onPointerUp{};
    // Moves and hovers anywhere in the application.
    PropagatingHandler onPointerMove{};
};

// The application's root view for pointers: owns the Cursor, tracks the
// pointer position, hosts the propagating listener root and routes the
// application's pointer events to the handlers above.
class CursorView : public ConfiguredView<CursorViewSettings> {
public:
    CursorView();
    ~CursorView() override;

    Cursor& cursor() { return *cursor_; }
    QPointF pointerPosition() const { return pointer_.value(); }

protected:
    void initState() override;
    void dispose() override;
    void build(Build& b) override;

private:
    void trackPointer(const PointerEvent& event);

    std::unique_ptr<Cursor> cursor_;
    utilities::ValueNotifier<QPointF> pointer_;
    utilities::Subscription cursorSubscription_;
    std::shared_ptr<const std::function<void()>> rebuild_;
};

}  // namespace kavo::ui
