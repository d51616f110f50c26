#include "kavo_widgets/controls/cursor.hpp"

#include <algorithm>

#include "kavo_widgets/framework/scope.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::ui {

CursorInstance::CursorInstance(Cursor& cursor, std::optional<std::string> cursorKey,
                               ViewBuilder builder, bool hideRequest)
    : cursor_(&cursor),
      cursorKey_(std::move(cursorKey)),
      builder_(std::move(builder)),
      hideRequest_(hideRequest) {}

void CursorInstance::remove(bool update) {
    if (cursor_ != nullptr) cursor_->remove(*this, update);
}

Cursor::~Cursor() {
    // Requests held elsewhere must not reach back into a freed stack.
    for (const auto& instance : instances_) instance->cursor_ = nullptr;
}

std::shared_ptr<CursorInstance> Cursor::push(std::optional<std::string> key, ViewBuilder builder,
                                             bool hideRequest) {
    if (isHidden()) show();
    auto instance =
        std::make_shared<CursorInstance>(*this, std::move(key), std::move(builder), hideRequest);
    instances_.push_back(instance);
    update();
    return instance;
}

std::shared_ptr<CursorInstance> Cursor::withCursorKey(std::string key) {
    return push(std::move(key), {}, false);
}

std::shared_ptr<CursorInstance> Cursor::withBuilder(ViewBuilder builder) {
    return push(std::nullopt, std::move(builder), false);
}

std::shared_ptr<CursorInstance> Cursor::hide() {
    return push(
        std::nullopt, [](Build&) {}, true);
}

void Cursor::show() {
    if (isHidden()) remove(*instances_.back());
}

bool Cursor::isHidden() const {
    return !instances_.empty() && instances_.back()->isHideRequest();
}

void Cursor::remove(const CursorInstance& instance, bool doUpdate) {
    auto it = std::find_if(
        instances_.begin(), instances_.end(),
        [&](const std::shared_ptr<CursorInstance>& i) { return i.get() == &instance; });
    if (it == instances_.end()) return;
    auto keep = *it;  // the caller may hold the last other reference
    keep->cursor_ = nullptr;
    instances_.erase(it);
    if (doUpdate) update();
}

void Cursor::update() {
    if (!instances_.empty()) {
        const auto& top = *instances_.back();
        if (!top.cursorKey()) {
            if (activeKey_) {
                system_cursor::resetCursor();
                activeKey_.reset();
            }
            if (!systemHidden_) {
                system_cursor::hide();
                systemHidden_ = true;
            }
        } else {
            if (systemHidden_) {
                system_cursor::show();
                systemHidden_ = false;
            }
            if (activeKey_ != top.cursorKey()) {
                system_cursor::activateCursor(*top.cursorKey());
                activeKey_ = top.cursorKey();
            }
        }
    } else {
        if (systemHidden_) {
            system_cursor::show();
            systemHidden_ = false;
        }
        if (activeKey_) {
            system_cursor::resetCursor();
            activeKey_.reset();
        }
    }
    notifyListeners();
}

Cursor* CustomCursor::of(View& from) {
    const auto* v = Scope<detail::CustomCursorValue>::of(from);
    return v ? v->cursor : nullptr;
}

Cursor* CustomCursor::find(const View& from) {
    const auto* v = Scope<detail::CustomCursorValue>::find(from);
    return v ? v->cursor : nullptr;
}

namespace {
std::shared_ptr<SystemCursorPlatform>& installed() {
    static std::shared_ptr<SystemCursorPlatform> platform;
    return platform;
}

SystemCursorPlatform* platformOrWarn() {
    auto* p = installed().get();
    if (p == nullptr) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            utilities::Logger::get("Cursor").warning(
                "No system cursor platform installed; cursor requests are not shown.");
        }
    }
    return p;
}
}  // namespace

SystemCursorPlatform* SystemCursorPlatform::instance() {
    return installed().get();
}

void SystemCursorPlatform::setInstance(std::shared_ptr<SystemCursorPlatform> platform) {
    installed() = std::move(platform);
}

namespace system_cursor {
void registerCursor(const std::string& name, const std::vector<std::uint8_t>& pngBytes, int hotX,
                    int hotY, int width, int height) {
    if (auto* p = platformOrWarn()) p->registerCursor(name, pngBytes, hotX, hotY, width, height);
}
void activateCursor(const std::string& name) {
    if (auto* p = platformOrWarn()) p->activateCursor(name);
}
void resetCursor() {
    if (auto* p = platformOrWarn()) p->resetCursor();
}
void hide() {
    if (auto* p = platformOrWarn()) p->hide();
}
void show() {
    if (auto* p = platformOrWarn()) p->show();
}
}  // namespace system_cursor

}  // namespace kavo::ui
