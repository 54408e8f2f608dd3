#pragma once
// Playing a Fault (sim_server.h) on one connection, and reading one from the query of the
// simulator program's switch route.

#include "sim/sim_server.h"

#include <chrono>
#include <functional>
#include <optional>

namespace dropship::sim {

// The answer of a fault that replaces the route's (status, garbage, redirect loop); nullopt for
// the kinds that spoil the route's own answer.
std::optional<Response> faultAnswer(const Fault& fault, const Request& request);

// Sends the route's answer as the fault spoils it. pause waits one drip interval and is false when
// the server is stopping. True when the connection is to be reset now.
bool sendSpoiled(int fd, const Fault& fault, const Response& response,
                 const std::function<bool(std::chrono::milliseconds)>& pause);

// "kind=reset&bytes=N", "kind=status&status=N", "kind=truncated&bytes=N[&length=sent]",
// "kind=garbage[&bytes=N]", "kind=redirect-loop", "kind=drip[&ms=N]", each with "[&times=N]";
// nullopt for an unknown kind.
std::optional<Fault> faultFromQuery(const Request& request);

} // namespace dropship::sim
