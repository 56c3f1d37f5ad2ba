#!/usr/bin/env bash
# What others can do to the bridge, through a real broker on the
# loopback: Home Assistant's online said 5,000 times to a bridge of 100
# tanks, and payloads of 20 MB and 100 MB on a sensor's topic (the last
# retained, and the bridge started again over it). Prints the bridge's
# peak resident size after each, and whether it went on.
# bench/floods.sh [BUILD]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/broker.sh"
{ echo "broker = \"127.0.0.1:$port\""; echo 'client_id = "floods"'
  for ((i = 0; i < 100; i++)); do printf '[[tank]]\nname = "t%d"\ntank = "oil.toml"\ntopic = "bench/t%d"\n' "$i" "$i"; done; } > "$work/tanks.toml"

peak() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
# Waits until the state of tank t0 carries this raw reading.
state_with() {
    for _ in $(seq 600); do
        if mosquitto_sub -p "$port" -t dipstick/t0/state -C 1 -W 1 2>/dev/null | grep -q "\"raw\":$1[,.]"; then return 0; fi
    done
    return 1
}
start() {
    "$build/app/dipstick" watch "$work/tanks.toml" 2>> "$work/bridge.err" &
    bridge=$!
    for _ in $(seq 100); do
        mosquitto_sub -p "$port" -t dipstick/floods/status -C 1 -W 1 2>/dev/null | grep -q online && return 0
    done
    return 1
}

start
mosquitto_pub -p "$port" -t bench/t0 -m 400
state_with 400
echo "idle, 100 tanks: $(peak $bridge) kB"
for ((i = 0; i < 5000; i++)); do echo online; done | mosquitto_pub -p "$port" -t homeassistant/status -l
mosquitto_pub -p "$port" -t bench/t0 -m 401
state_with 401
echo "after 5,000 online from Home Assistant: $(peak $bridge) kB"
for mb in 20 100; do
    head -c $((mb * 1024 * 1024)) /dev/zero | tr '\0' ' ' > "$work/giant"
    retain=; [ "$mb" = 100 ] && retain=-r
    mosquitto_pub -p "$port" -t bench/t0 -f "$work/giant" $retain
    mosquitto_pub -p "$port" -t bench/t0 -m "$((400 + mb))"
    state_with "$((400 + mb))"
    echo "after a $mb MB payload: $(peak $bridge) kB, dropped $(mosquitto_sub -p "$port" -t dipstick/t0/state -C 1 -W 2 | sed 's/.*"dropped":\([0-9]*\).*/\1/')"
done
kill $bridge; wait $bridge || true
start
mosquitto_pub -p "$port" -t bench/t0 -m 450
state_with 450
echo "started again over the retained 100 MB payload: $(peak $bridge) kB, and went on"
