#pragma once

#include <cstdint>

#include "kavo_core/animation/event.hpp"
#include "kavo_core/generated/open_url_event_base.hpp"

namespace kavo::model {

enum class OpenUrlTarget : int64_t { blank, parent, self, top };

// An event that names a URL and the browser target to open it in.
class OpenUrlEvent : public OpenUrlEventBase {
public:
    // Values past the known ones (from files or peers) read as a new window.
    OpenUrlTarget target() const {
        auto value = targetValue();
        return value >= 0 && value <= static_cast<int64_t>(OpenUrlTarget::top)
                   ? static_cast<OpenUrlTarget>(value)
                   : OpenUrlTarget::blank;
    }
    void setTarget(OpenUrlTarget target) { setTargetValue(static_cast<int64_t>(target)); }
};

}  // namespace kavo::model
