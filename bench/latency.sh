#!/usr/bin/env bash
# A reading's way to a listener, through a real broker on the loopback:
# the broker alone (the reading itself) against the bridge's state for it
# (bench/latency), at 100 tanks (a reading a second each) and at 10,000
# (a reading a minute each), a minute of readings each, the sensor
# publishing at QoS 0 and at QoS 1.
# bench/latency.sh [BUILD] [SECONDS]
set -euo pipefail
build=${1:-build}
length=${2:-60}
. "$(dirname "$0")/broker.sh"

for pace in "100 100" "10000 166.67"; do
    set -- $pace
    tanks=$1 rate=$2
    cfg="$work/latency$tanks.toml"
    { echo "broker = \"127.0.0.1:$port\""; echo "discovery = \"\""; echo "store = \"latency$tanks.db\""
      for ((i = 0; i < tanks; i++)); do
          printf '[[tank]]\nname = "t%d"\ntank = "oil.toml"\ntopic = "bench/t%d"\nreading = "ullage"\n' "$i" "$i"
      done; } > "$cfg"
    "$build/app/dipstick" watch "$cfg" 2> "$work/bridge$tanks.err" &
    bridge=$!
    until mosquitto_sub -p "$port" -t dipstick/status -C 1 -W 5 2>/dev/null | grep -q online; do sleep 0.1; done
    for qos in 0 1; do
        "$build/bench/latency" "$port" "$tanks" "$rate" "$length" "$qos"
    done
    kill -TERM $bridge
    wait $bridge || true
done
