#include "editor/platform/vizir.hpp"

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace kavo::editor {

namespace {

std::string lowerText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string withoutLeadingSlashes(const std::string& text) {
    std::size_t start = text.find_first_not_of('/');
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::vector<std::string> splitAtSlashes(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('/', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string Waypoint::toString() const {
    switch (type) {
        case WaypointType::landmark: return name;
        case WaypointType::parameter: return ":" + name;
        case WaypointType::optionalParameter: return ":" + name + "?";
        case WaypointType::arrayParameter: return ":" + name + "*";
    }
    return name;
}

Route::~Route() = default;

std::unique_ptr<Route> Route::fromPath(const std::string& pattern, Handler handler) {
    std::unique_ptr<Route> route(new Route());
    route->handler_ = std::move(handler);
    std::string text;
    int groups = 0;
    for (const std::string& segment : splitAtSlashes(withoutLeadingSlashes(pattern))) {
        Waypoint waypoint;
        const bool started = !text.empty();
        if (segment.size() > 1 && segment.front() == ':' &&
            (segment.back() == '?' || segment.back() == '*')) {
            const bool array = segment.back() == '*';
            waypoint.name = lowerText(segment.substr(1, segment.size() - 2));
            waypoint.type = array ? WaypointType::arrayParameter : WaypointType::optionalParameter;
            // The separator is a "/" or the end: an empty one before a value would let the
            // lazy parameter ahead of it match nothing and hand its text over.
            if (started) text += "(/|$)";
            waypoint.group = groups + (started ? 2 : 1);
            groups += started ? 2 : 1;
            text += array ? "(.*?)" : "([^/]*?)";
        } else if (!segment.empty() && segment.front() == ':') {
            waypoint.name = lowerText(segment.substr(1));
            waypoint.type = WaypointType::parameter;
            if (started) text += "/";
            waypoint.group = ++groups;
            text += "([^/]*?)";
        } else {
            waypoint.name = lowerText(segment);
            if (started) text += "/";
            std::string landmark;
            for (char c : waypoint.name) landmark += c == '*' ? std::string("[^/]*?") : std::string(1, c);
            text += landmark;
        }
        route->waypoints_.push_back(std::move(waypoint));
    }
    route->expressionText_ = "^" + text + "$";
    route->expression_ =
        std::make_unique<QRegularExpression>(QString::fromStdString(route->expressionText_));
    return route;
}

std::optional<Trip> Route::attemptTravel(const std::string& path, std::any data,
                                         std::string query) const {
    std::string matched = withoutLeadingSlashes(path);
    matched = matched.substr(0, matched.find('?'));
    auto match = expression_->match(QString::fromStdString(matched));
    if (!match.hasMatch()) return std::nullopt;
    Trip trip{path, this, {}, std::move(query), std::move(data)};
    for (const auto& waypoint : waypoints_) {
        if (waypoint.type == WaypointType::landmark) continue;
        std::string value = match.captured(waypoint.group).toStdString();
        switch (waypoint.type) {
            case WaypointType::parameter:
                trip.parameters[waypoint.name] = value;
                break;
            case WaypointType::optionalParameter:
                if (!value.empty()) trip.parameters[waypoint.name] = value;
                break;
            case WaypointType::arrayParameter:
                if (!value.empty()) trip.parameters[waypoint.name] = splitAtSlashes(value);
                break;
            case WaypointType::landmark:
                break;
        }
    }
    return trip;
}

Route& Vizir::route(const std::string& pattern, Route::Handler handler) {
    routes_.push_back(Route::fromPath(pattern, std::move(handler)));
    return *routes_.back();
}

std::optional<Trip> Vizir::determineTrip(const std::string& path, const std::string& query,
                                         std::any data) const {
    for (const auto& route : routes_) {
        if (auto trip = route->attemptTravel(path, data, query)) return trip;
    }
    return std::nullopt;
}

void Vizir::internalTravel(const Trip& trip) {
    currentTrip_ = trip;
    if (trip.route != nullptr && trip.route->handler()) trip.route->handler()(*currentTrip_);
    notifyListeners();
}

std::optional<Trip> VizirNative::travel(const std::string& path, TravelOptions options) {
    const QUrl address(QString::fromStdString(path));
    auto trip = determineTrip(path, address.query().toStdString(), std::move(options.data));
    if (!trip) return std::nullopt;
    if (!history_.empty()) {
        std::size_t from = options.replace && position_ > 0 ? position_ - 1 : position_;
        history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(std::min(from, history_.size())),
                       history_.end());
    }
    history_.push_back(*trip);
    position_ = history_.size();
    internalTravel(*trip);
    return trip;
}

std::unique_ptr<VizirNative> makeVizir() {
    return std::make_unique<VizirNative>();
}

}  // namespace kavo::editor
