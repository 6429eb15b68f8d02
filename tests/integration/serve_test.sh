#!/usr/bin/env bash
# scripts/serve as an operator meets it: it fails, naming the server, when its base port is taken, and
# Ctrl-C stops every server with their last lines kept.
#   serve_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$(cd "$2" && pwd)"
server="$build/apps/server/arena-server"
tmp="$(mktemp -d)"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

wait_for() {  # FILE TEXT [PID]: until TEXT is in FILE (at most 10 s, or until PID ends)
  for _ in $(seq 1 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null && break
    sleep 0.05
  done
  echo "no \"$2\" in $1:"
  cat "$1"
  return 1
}

# A taken base port: the name server cannot start, and serve says so instead of reporting success.
# The ports are picked below the system's ephemeral range; a base someone else holds is skipped.
for _ in 1 2 3 4 5; do
  base=$((10000 + RANDOM % 20000))
  "$server" --port "$base" >"$tmp/holder.log" 2>&1 &
  holder=$!
  wait_for "$tmp/holder.log" "listening on" "$holder" >/dev/null && break
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
done
[ -n "$holder" ] || { echo "no free base port found"; exit 1; }
if timeout 30 "$src/scripts/serve" --build "$build" --no-build --base-port "$base" >"$tmp/taken.log" 2>&1; then
  echo "serve succeeded on a taken port:"
  cat "$tmp/taken.log"
  exit 1
fi
grep -q "serve: the name server did not start" "$tmp/taken.log" || { cat "$tmp/taken.log"; exit 1; }
grep -q "\[name\] .* error cannot open a UDP socket on 127.0.0.1:$base: Address already in use" "$tmp/taken.log" ||
  { cat "$tmp/taken.log"; exit 1; }
grep -q "Ctrl-C stops" "$tmp/taken.log" && { echo "reported as started"; exit 1; }
kill "$holder"
wait "$holder" || true
holder=""

# Ctrl-C (SIGINT to the whole process group, as a terminal sends it) stops every server, and each
# server's last line still comes through its prefixer. A script starts its background jobs with SIGINT
# ignored; perl gives serve the default a terminal's foreground job has, in a process group of its own.
perl -e '$SIG{INT} = "DEFAULT"; setpgrp(0, 0); exec @ARGV or die "exec: $!"' \
  "$src/scripts/serve" --build "$build" --no-build --base-port "$base" >"$tmp/run.log" 2>&1 &
serve=$!
wait_for "$tmp/run.log" "Ctrl-C stops"
kill -INT -- "-$serve"
status=0
wait "$serve" || status=$?
[ "$status" -eq 130 ] || { echo "serve exited $status"; cat "$tmp/run.log"; exit 1; }
for tag in name eu us; do
  grep -q "^\[$tag\] .* info stopped" "$tmp/run.log" || { echo "no last line of $tag:"; cat "$tmp/run.log"; exit 1; }
done
echo "serve: ok"
