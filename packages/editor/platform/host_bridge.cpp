#include "editor/platform/host_bridge.hpp"

#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

namespace kavo::editor {

struct HostBridge::Listener {
    std::string channel;
    std::function<void(const ChannelValue&)> onEvent;
    std::function<void(const std::string&, const std::string&)> onError;
    std::function<void()> onDone;
};

// Fans the host's events of one channel out to the listeners of that moment.
class HostBridge::Sink : public EventSink {
public:
    Sink(HostBridge& bridge, std::string channel)
        : bridge_(bridge), alive_(bridge.alive_), channel_(std::move(channel)) {}

    void success(ChannelValue event) override {
        forEach([event](Listener& l) {
            if (l.onEvent) l.onEvent(event);
        });
    }
    void error(std::string code, std::string message) override {
        forEach([code, message](Listener& l) {
            if (l.onError) l.onError(code, message);
        });
    }
    void endOfStream() override {
        forEach([](Listener& l) {
            if (l.onDone) l.onDone();
        });
    }
    void close() { closed_ = true; }

private:
    void forEach(std::function<void(Listener&)> deliver) {
        if (closed_ || alive_.expired()) return;
        std::weak_ptr<bool> alive = alive_;
        HostBridge* bridge = &bridge_;
        std::string channel = channel_;
        bridge_.post([alive, bridge, channel, deliver] {
            if (alive.expired()) return;
            // Copy: a listener may cancel itself or others while handling.
            std::vector<std::shared_ptr<Listener>> current;
            for (auto& [id, l] : bridge->listeners_) {
                if (l->channel == channel) current.push_back(l);
            }
            for (auto& l : current) deliver(*l);
        });
    }

    HostBridge& bridge_;
    std::weak_ptr<bool> alive_;
    std::string channel_;
    bool closed_ = false;
};

HostBridge::HostBridge()
    : HostBridge([](std::function<void()> work) {
          QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                    Qt::QueuedConnection);
      }) {}

HostBridge::HostBridge(Poster poster)
    : poster_(std::move(poster)), alive_(std::make_shared<bool>(true)) {}

HostBridge::~HostBridge() {
    alive_.reset();
}

HostBridge& HostBridge::instance() {
    static HostBridge bridge;
    return bridge;
}

void HostBridge::setHostMethodHandler(const std::string& channel, MethodHandler handler) {
    if (handler) {
        hostHandlers_[channel] = std::move(handler);
    } else {
        hostHandlers_.erase(channel);
    }
}

void HostBridge::setApplicationMethodHandler(const std::string& channel, MethodHandler handler) {
    if (handler) {
        applicationHandlers_[channel] = std::move(handler);
    } else {
        applicationHandlers_.erase(channel);
    }
}

void HostBridge::setStreamHandler(const std::string& channel, StreamHandler handler) {
    streamHandlers_[channel] = std::move(handler);
}

void HostBridge::invokeHostMethod(const std::string& channel, MethodCall call,
                                  MethodReply onReply) {
    this->call(hostHandlers_, channel, std::move(call), std::move(onReply));
}

void HostBridge::invokeApplicationMethod(const std::string& channel, MethodCall call,
                                         MethodReply onReply) {
    this->call(applicationHandlers_, channel, std::move(call), std::move(onReply));
}

void HostBridge::call(std::map<std::string, MethodHandler>& handlers, const std::string& channel,
                      MethodCall call, MethodReply onReply) {
    std::weak_ptr<bool> alive = alive_;
    // Each reply goes out once, on a later turn, and only while the bridge lives.
    auto replied = std::make_shared<bool>(false);
    MethodReply reply = [this, alive, replied, onReply](MethodResponse response) {
        if (*replied || alive.expired()) return;
        *replied = true;
        if (!onReply) return;
        post([alive, onReply, response] {
            if (!alive.expired()) onReply(response);
        });
    };
    auto it = handlers.find(channel);
    if (it == handlers.end()) {
        reply(MethodResponse::notImplemented());
        return;
    }
    auto handler = it->second;
    handler(call, reply);
}

std::uint64_t HostBridge::listen(
    const std::string& channel, std::function<void(const ChannelValue&)> onEvent,
    std::function<void(const std::string&, const std::string&)> onError,
    std::function<void()> onDone) {
    const auto id = nextListenId_++;
    bool first = true;
    for (auto& [otherId, l] : listeners_) first = first && l->channel != channel;
    listeners_[id] = std::make_shared<Listener>(
        Listener{channel, std::move(onEvent), std::move(onError), std::move(onDone)});
    if (first) {
        auto it = streamHandlers_.find(channel);
        if (it != streamHandlers_.end() && it->second.onListen) {
            auto sink = std::make_shared<Sink>(*this, channel);
            sinks_[channel] = sink;
            auto onListen = it->second.onListen;
            onListen(sink);
        }
    }
    return id;
}

void HostBridge::cancel(std::uint64_t listenId) {
    auto it = listeners_.find(listenId);
    if (it == listeners_.end()) return;
    const std::string channel = it->second->channel;
    listeners_.erase(it);
    for (auto& [id, l] : listeners_) {
        if (l->channel == channel) return;
    }
    if (auto s = sinks_.find(channel); s != sinks_.end()) {
        s->second->close();
        sinks_.erase(s);
    }
    auto handler = streamHandlers_.find(channel);
    if (handler != streamHandlers_.end() && handler->second.onCancel) {
        auto onCancel = handler->second.onCancel;
        onCancel();
    }
}

}  // namespace kavo::editor
