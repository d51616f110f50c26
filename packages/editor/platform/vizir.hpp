#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "utilities/observable/change_notifier.hpp"

class QRegularExpression;

namespace kavo::editor {

enum class WaypointType { landmark, parameter, optionalParameter, arrayParameter };

// One segment of a route's path pattern.
struct Waypoint {
    std::string name;
    WaypointType type = WaypointType::landmark;
    // The expression's capture group holding the value; 0 for a landmark.
    int group = 0;
    // Back in pattern notation: "name", ":name", ":name?" or ":name*".
    std::string toString() const;
    friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

class Route;

// A parameter's value: one segment, or the segments of an array parameter.
using TripValue = std::variant<std::string, std::vector<std::string>>;

// One travel: the path, the route it matched and the values of its parameters.
struct Trip {
    std::string path;
    const Route* route = nullptr;
    std::map<std::string, TripValue> parameters;
    std::string query;
    std::any data;
};

// A path pattern such as "/browser/projects/:projectid/:folderid?" and its handler.
class Route {
public:
    using Handler = std::function<void(const Trip&)>;

    static std::unique_ptr<Route> fromPath(const std::string& pattern, Handler handler);
    ~Route();

    // The trip for a concrete path, or none when it does not match.
    std::optional<Trip> attemptTravel(const std::string& path, std::any data,
                                      std::string query) const;
    const std::vector<Waypoint>& waypoints() const { return waypoints_; }
    const std::string& expression() const { return expressionText_; }
    const Handler& handler() const { return handler_; }

private:
    Route() = default;
    std::vector<Waypoint> waypoints_;
    std::string expressionText_;
    std::unique_ptr<QRegularExpression> expression_;
    Handler handler_;
};

// The in-app router's engine: routes in registration order and the current trip.
class Vizir : public utilities::ChangeNotifier {
public:
    virtual ~Vizir() = default;
    Route& route(const std::string& pattern, Route::Handler handler);
    const std::optional<Trip>& currentTrip() const { return currentTrip_; }
    const std::vector<std::unique_ptr<Route>>& routes() const { return routes_; }

protected:
    // The first route, in registration order, that makes a trip of the path.
    std::optional<Trip> determineTrip(const std::string& path, const std::string& query,
                                      std::any data) const;
    // Makes the trip current, runs its handler, then tells the listeners.
    void internalTravel(const Trip& trip);

private:
    std::vector<std::unique_ptr<Route>> routes_;
    std::optional<Trip> currentTrip_;
};

struct TravelOptions {
    std::any data{};
    bool replace = false;
};

// The desktop router: a history of trips that only grows by travelling.
class VizirNative : public Vizir {
public:
    // The trip, or none when no route matches (then nothing changes).
    std::optional<Trip> travel(const std::string& path, TravelOptions options = {});
    const std::vector<Trip>& history() const { return history_; }
    // History entries up to and including the current one.
    std::size_t position() const { return position_; }

private:
    std::vector<Trip> history_;
    std::size_t position_ = 0;
};

std::unique_ptr<VizirNative> makeVizir();

}  // namespace kavo::editor
