#include "editor/kavo/app_state.hpp"

#include <stdexcept>

namespace kavo::editor {

void AppStateManager::setCatastrophe(std::exception_ptr error) {
    exception_ = std::move(error);
    state_.setValue(AppState::catastrophe);
}

void AppStateManager::setCatastrophe(const std::string& message) {
    setCatastrophe(std::make_exception_ptr(std::runtime_error(message)));
}

}  // namespace kavo::editor
