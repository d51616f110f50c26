#include "editor/platform/desktop_cursor_host.hpp"

#include <QPixmap>

#include "editor/platform/system_cursor_channel.hpp"

namespace kavo::editor {
namespace {

const std::string* stringArg(const ChannelValue& args, const char* key) {
    const auto* v = args.find(key);
    return v ? v->get<std::string>() : nullptr;
}

std::optional<std::int64_t> intArg(const ChannelValue& args, const char* key) {
    const auto* v = args.find(key);
    if (v == nullptr) return std::nullopt;
    if (const auto* i = v->get<std::int64_t>()) return *i;
    return std::nullopt;
}

}  // namespace

DesktopCursorHost::DesktopCursorHost(HostBridge& bridge, QWidget& window)
    : bridge_(bridge), window_(&window) {
    bridge_.setHostMethodHandler(
        kCursorChannelName,
        [this](const MethodCall& call, MethodReply reply) { handle(call, reply); });
}

DesktopCursorHost::~DesktopCursorHost() {
    bridge_.setHostMethodHandler(kCursorChannelName, {});
}

void DesktopCursorHost::handle(const MethodCall& call, const MethodReply& reply) {
    const auto& args = call.arguments;
    if (call.method == "registerCursor") {
        const auto* name = stringArg(args, "name");
        const auto* pngValue = args.find("pngBytes");
        const auto* png = pngValue ? pngValue->get<ChannelValue::Bytes>() : nullptr;
        const auto hotX = intArg(args, "hotX");
        const auto hotY = intArg(args, "hotY");
        const auto width = intArg(args, "width");
        const auto height = intArg(args, "height");
        if (!name || !png || !hotX || !hotY || !width || !height || *width <= 0 || *height <= 0) {
            reply(MethodResponse::error(
                "bad_arguments",
                "registerCursor needs name, pngBytes, hotX, hotY, width and height"));
            return;
        }
        QPixmap image;
        if (!image.loadFromData(png->data(), static_cast<uint>(png->size()), "PNG")) {
            reply(MethodResponse::error("bad_image", "The cursor image is not a PNG: " + *name));
            return;
        }
        // The image may carry more pixels than its logical size (high-density screens).
        image.setDevicePixelRatio(static_cast<double>(image.width()) / static_cast<double>(*width));
        cursors_[*name] = QCursor(image, static_cast<int>(*hotX), static_cast<int>(*hotY));
        if (activeName_ == *name) apply();
        reply(MethodResponse::success());
    } else if (call.method == "activateCursor") {
        const auto* name = stringArg(args, "name");
        if (!name) {
            reply(MethodResponse::error("bad_arguments", "activateCursor needs a name"));
            return;
        }
        // A cursor not registered yet is shown once its registration arrives.
        activeName_ = *name;
        apply();
        reply(MethodResponse::success());
    } else if (call.method == "resetCursor") {
        activeName_.reset();
        apply();
        reply(MethodResponse::success());
    } else if (call.method == "hide") {
        hidden_ = true;
        apply();
        reply(MethodResponse::success());
    } else if (call.method == "show") {
        hidden_ = false;
        apply();
        reply(MethodResponse::success());
    } else {
        reply(MethodResponse::notImplemented());
    }
}

void DesktopCursorHost::apply() {
    if (!window_) return;
    if (hidden_) {
        window_->setCursor(Qt::BlankCursor);
    } else if (const auto found = activeName_ ? cursors_.find(*activeName_) : cursors_.end();
               found != cursors_.end()) {
        window_->setCursor(found->second);
    } else {
        window_->unsetCursor();
    }
}

}  // namespace kavo::editor
