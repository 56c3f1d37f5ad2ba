#!/bin/sh
# A short command's start-up against /bin/true's, as a ratio of wall
# times over many runs each: bench/startup.sh [PROGRAM] [RUNS]
program=${1:-build/app/dipstick}
runs=${2:-500}
each() {
    start=$(date +%s%N)
    i=0
    while [ $i -lt "$runs" ]; do "$@" > /dev/null; i=$((i + 1)); done
    echo $(( ($(date +%s%N) - start) / runs / 1000 ))
}
base=$(each /bin/true)
for command in "fill a --stick 1" "table a --increment 25" "describe horizontal 2.5 8 --ends asme-fd"; do
    # shellcheck disable=SC2086
    us=$(each "$program" $command)
    echo "$command: $us us, /bin/true $base us, ratio $(awk "BEGIN { printf \"%.2f\", $us / $base }")"
done
