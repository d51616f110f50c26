#pragma once

#include "utilities/async/debounce.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

// A change notifier without payload that document objects own (a guide's
// redraw, a tag's changes). Bursts go through debounceNotify, which
// collapses repeated requests into one notification. UI thread only.
class Notifier : public utilities::ChangeNotifier {
public:
    Notifier();
    ~Notifier() override;

    void notify() { notifyListeners(); }
    void debounceNotify();
    // Drops a scheduled debounced notification; nothing is called afterwards.
    void dispose();

private:
    utilities::DebounceCallback bounce_;
};

}  // namespace kavo::model
