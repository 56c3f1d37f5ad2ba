#!/usr/bin/env bash
# The bridge through a real broker on the loopback, against the broker
# alone: for 1, 100 and 10,000 tanks, N readings published round-robin
# (bench/flood), received by mosquitto_sub as they are (the limit), and
# by the bridge, until the state of the last reading (flood's 99.5, after
# the rest) comes back through the broker. Prints readings a second for
# each, their ratio, the bridge's memory per tank, and its resident size
# a quarter of the way through the run and at its end (flat: ratio ~1).
# bench/bridge.sh [BUILD] [MESSAGES]
set -euo pipefail
build=${1:-build}
n=${2:-100000}
. "$(dirname "$0")/broker.sh"

seconds() { python3 -c 'import time; print(time.time())'; }
rss() { awk '/VmRSS/ { print $2 }' "/proc/$1/status"; }

for tanks in 1 100 10000; do
    cfg="$work/bench$tanks.toml"
    { echo "broker = \"127.0.0.1:$port\""; echo "discovery = \"\""; echo "store = \"bench$tanks.db\""
      for ((i = 0; i < tanks; i++)); do
          printf '[[tank]]\nname = "t%d"\ntank = "oil.toml"\ntopic = "bench/t%d"\nreading = "ullage"\n' "$i" "$i"
      done; } > "$cfg"

    # The broker alone: the same messages from the same publisher.
    mosquitto_sub -p "$port" -t 'bench/#' -C "$((n + 1))" > /dev/null &
    sub=$!
    sleep 0.3
    t0=$(seconds)
    "$build/bench/flood" "$port" "$tanks" "$n"
    wait $sub
    t1=$(seconds)
    base=$(python3 -c "print($n / ($t1 - $t0))")

    "$build/app/dipstick" watch "$cfg" 2> "$work/bridge$tanks.err" &
    bridge=$!
    until mosquitto_sub -p "$port" -t dipstick/status -C 1 -W 5 2>/dev/null | grep -q online; do sleep 0.1; done
    idle=$(rss $bridge)
    [ "$tanks" = 1 ] && idle1=$idle
    mosquitto_sub -p "$port" -t dipstick/t0/state -R > "$work/states" &
    sub=$!
    sleep 0.3
    t0=$(seconds)
    "$build/bench/flood" "$port" "$tanks" "$n" &
    flood=$!
    samples=()
    until grep -q -F '"raw":99.5,' "$work/states"; do
        samples+=("$(rss $bridge)")
        sleep 0.02
    done
    t1=$(seconds)
    kill $sub
    wait $sub || true
    wait $flood
    quarter=${samples[$(( ${#samples[@]} / 4 ))]:-}
    [ -n "$quarter" ] || quarter=$(rss $bridge)
    end=$(rss $bridge)
    kill -TERM $bridge
    wait $bridge || true
    rate=$(python3 -c "print($n / ($t1 - $t0))")
    python3 -c "print(f'$tanks tanks: broker alone {$base:,.0f}/s, bridge {$rate:,.0f}/s, ratio {$rate / $base:.2f}; bridge idle {$idle} kB ({($idle - $idle1) / max($tanks - 1, 1):.2f} kB a tank more than one), at a quarter {$quarter} kB, at the end {$end} kB (ratio {$end / $quarter:.2f})')"
done
