// Home Assistant's MQTT discovery for a watched tank: a retained config
// for each of its entities (the contents, the percentage, the days left,
// the use counted up, and a problem sensor for each alert).
#pragma once
#include "config.h"
#include "watched.h"

#include <string>
#include <utility>
#include <vector>

// Each entity's config topic and payload.
std::vector<std::pair<std::string, std::string>> discovery(const Config &c, const Watched &w, const char *version);

// Where the bridge's status (its own: bridges that share a prefix never
// mark each other offline) and a tank's state are published.
std::string status_topic(const Config &c);
// The status as bridges before it said it, on <prefix>/status: still said
// (online when connected, offline when stopped) for what reads it, but
// no entity's availability (bridges that share a prefix share it).
std::string shared_status_topic(const Config &c);
std::string state_topic(const Config &c, const std::string &tank);
// Where a tank's deliveries are announced (not retained).
std::string delivery_topic(const Config &c, const std::string &tank);
