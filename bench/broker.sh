# Sourced by the bridge's benchmarks: a mosquitto of their own on a free
# port of the loopback ($port), a folder for the run ($work) with the
# tank every benchmark's tanks are (oil.toml), and both gone at the end
# with the bridge ($bridge, where one was started).
export PATH=/usr/sbin:$PATH
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mosquitto -p "$port" > "$work/broker.log" 2>&1 &
broker=$!
bridge=
trap 'kill $broker $bridge 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5
printf 'shape = "horizontal"\ndiameter = 1000\nlength = 2000\nunit = "mm"\n' > "$work/oil.toml"
