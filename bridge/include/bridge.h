// The sensor bridge: level sensors' readings from an MQTT broker into the
// tank's numbers, published for Home Assistant and kept in a store.
#pragma once
#include <string>
#include <vector>

// Runs the bridge's command with its arguments (the command first): the
// exit status, 2 with one line on standard error when the arguments or
// the config are refused, 128 + n when signal n stopped it.
int bridge_main(const std::vector<std::string> &args);
