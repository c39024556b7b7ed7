#!/usr/bin/env bash
# `make bench`: the startup and memory benchmark (bench/startup.mjs) under a
# virtual display and a private session bus. tovra is built with the release
# settings in a folder of its own, build/bench, against the loopback stand-in
# for the web app, so the shipped release build keeps its real web URL.
# Usage: scripts/bench.sh [RELEASE_BUILD_DIR] [--network | --idle] [options of bench/startup.mjs or bench/idle.mjs]
# Reading physical page numbers needs root.
#
# --idle: what waiting costs (bench/idle.mjs), with the same tovra build;
# it starts its own display with a window manager.
#
# --network: the same measurement over TLS and an added round-trip time
# (40 and 150 ms unless --rtt says otherwise), with tovra built in
# build/bench-net for https://app.tovra.test. The whole run happens in a
# private network namespace (loopback alone) and a private mount namespace,
# where a hosts file of the run resolves that name and a copy of the
# system's certificate bundle with a certificate authority made for the run
# is bound over the system's; Chromium trusts the stand-in's key through
# its profile's command line. Nothing outside the run changes. Needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-build/release}
[ $# -gt 0 ] && shift
network=0
idle=0
if [ "${1:-}" = "--network" ]; then network=1; shift; fi
if [ "${1:-}" = "--idle" ]; then idle=1; shift; fi
cd "$root"

if [ -f "$release/bench-programs.json" ]; then
  shipped=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).tovra)' "$release/bench-programs.json")
  [ -n "$shipped" ] && [ -f "$shipped" ] && echo "release executable: $(stat -c %s "$shipped") bytes ($shipped)"
fi

display=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session --)

if [ "$network" = 0 ]; then
  port=${TOVRA_BENCH_PORT:-47890}
  bench_dir="$root/build/bench"
  cmake --preset release -B "$bench_dir" -DTOVRA_URL="http://127.0.0.1:$port" >/dev/null
  cmake --build "$bench_dir" -j "${JOBS:-2}" --target tovra tovra-floor
  if [ "$idle" = 1 ]; then
    exec dbus-run-session -- node bench/idle.mjs --programs "$bench_dir/bench-programs.json" "$@"
  fi
  exec "${display[@]}" node bench/startup.mjs --programs "$bench_dir/bench-programs.json" "$@"
fi

host=app.tovra.test
bench_dir="$root/build/bench-net"
cmake --preset release -B "$bench_dir" -DTOVRA_URL="https://$host" >/dev/null
cmake --build "$bench_dir" -j "${JOBS:-2}" --target tovra tovra-floor

# The run's certificate authority and the stand-in's certificate for the
# host name, ECDSA P-256 like most web servers'.
run_dir=$(mktemp -d /tmp/tovra-bench-net.XXXXXX)
trap 'rm -rf "$run_dir"' EXIT
(
  cd "$run_dir"
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
    -subj "/CN=Tovra benchmark CA (this run only)" -keyout ca-key.pem -out ca.pem \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -subj "/CN=$host" -keyout key.pem -out server.csr 2>/dev/null
  printf 'subjectAltName=DNS:%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' "$host" > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 \
    -extfile server.ext -out cert.pem 2>/dev/null
  openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform der \
    | openssl dgst -sha256 -binary | base64 > spki.txt
  cat /etc/ssl/certs/ca-certificates.crt ca.pem > ca-bundle.crt
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost\n127.0.0.2\t%s\n' "$host" > hosts
)

# Inside the private namespaces: loopback up, with a second address for the
# web app (GLib resolves names with AI_ADDRCONFIG, which finds no IPv4
# address on a system whose only one is 127.0.0.1, and so resolves nothing),
# the run's hosts file and certificate bundle bound over the system's, then
# the benchmark.
export TOVRA_BENCH_PRIVATE_NETWORK=1
unshare --net --mount --propagation private -- bash -c '
  set -euo pipefail
  run_dir=$1; shift
  ip link set lo up
  ip addr add 127.0.0.2/8 dev lo
  mount --bind "$run_dir/hosts" /etc/hosts
  mount --bind "$run_dir/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt
  "$@"
' bash "$run_dir" "${display[@]}" node bench/startup.mjs --programs "$bench_dir/bench-programs.json" \
  --network --tls "$run_dir" --runs 5 "$@"
