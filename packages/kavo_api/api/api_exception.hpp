#pragma once

#include <stdexcept>
#include <string>

namespace kavo::api {

// A backend answer with an error status. Not catastrophic unless said so: the caller
// decides whether the app can go on.
class ApiException : public std::runtime_error {
public:
    ApiException(int statusCode, const std::string& message, bool catastrophic = false)
        : std::runtime_error(message), statusCode_(statusCode), catastrophic_(catastrophic) {}
    int statusCode() const { return statusCode_; }
    bool catastrophic() const { return catastrophic_; }

private:
    int statusCode_;
    bool catastrophic_;
};

// Input/output failures: files, sockets, HTTP transport. The type names are the ones the
// error reporter recognises as network errors.
class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class SocketException : public IOException {
public:
    using IOException::IOException;
};
// The request never got an HTTP answer (refused, reset, timed out).
class HttpException : public IOException {
public:
    using IOException::IOException;
};
class WebSocketChannelException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kavo::api
