#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "editor/platform/channel_value.hpp"

namespace kavo::editor {

using MethodReply = std::function<void(MethodResponse)>;
using MethodHandler = std::function<void(const MethodCall& call, MethodReply reply)>;

// Where the host sends the events of one event channel.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(ChannelValue event) = 0;
    virtual void error(std::string code, std::string message) = 0;
    virtual void endOfStream() = 0;
};

// The host side of an event channel: told when the application starts and
// stops listening.
struct StreamHandler {
    std::function<void(std::shared_ptr<EventSink> sink)> onListen;
    std::function<void()> onCancel;
};

// In-process stand-in for the messenger between the application and its host:
// the application calls the host through method channels and listens to event
// channels; the host registers handlers here (the desktop host at start-up, a
// recording fake in tests). Replies and events are delivered on a later turn
// of the event loop, never inside the call. UI thread only.
class HostBridge {
public:
    // Posts work to a later turn of the event loop.
    using Poster = std::function<void(std::function<void()>)>;

    // A bridge posting through the Qt event loop.
    HostBridge();
    explicit HostBridge(Poster poster);
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;
    ~HostBridge();

    // The process-wide bridge the application's channels use by default.
    static HostBridge& instance();

    // Host side.
    void setHostMethodHandler(const std::string& channel, MethodHandler handler);
    void setStreamHandler(const std::string& channel, StreamHandler handler);
    // Calls a handler the application registered (host-to-application calls).
    void invokeApplicationMethod(const std::string& channel, MethodCall call,
                                 MethodReply onReply = {});

    // Application side.
    void invokeHostMethod(const std::string& channel, MethodCall call, MethodReply onReply = {});
    void setApplicationMethodHandler(const std::string& channel, MethodHandler handler);
    // Starts listening; the returned id stops it. Events arrive on later turns.
    std::uint64_t listen(
        const std::string& channel, std::function<void(const ChannelValue&)> onEvent,
        std::function<void(const std::string& code, const std::string& message)> onError,
        std::function<void()> onDone);
    void cancel(std::uint64_t listenId);

    void post(std::function<void()> work) { poster_(std::move(work)); }
    // Expires when the bridge is destroyed.
    std::weak_ptr<bool> lifetime() const { return alive_; }

private:
    struct Listener;
    class Sink;
    void call(std::map<std::string, MethodHandler>& handlers, const std::string& channel,
              MethodCall call, MethodReply onReply);

    Poster poster_;
    std::shared_ptr<bool> alive_;
    std::map<std::string, MethodHandler> hostHandlers_;
    std::map<std::string, MethodHandler> applicationHandlers_;
    std::map<std::string, StreamHandler> streamHandlers_;
    std::map<std::uint64_t, std::shared_ptr<Listener>> listeners_;
    std::map<std::string, std::shared_ptr<Sink>> sinks_;
    std::uint64_t nextListenId_ = 1;
};

}  // namespace kavo::editor
