#!/usr/bin/env bash
# An installed build runs on its own: `cmake --install` into a temporary prefix, the prefix moved
# elsewhere (a copied or packaged build), then the installed game validates and plays its content
# found beside its binary, and the installed server starts.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
unset ARENA_CONTENT_DIR ARENA_START_SCENE

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
mv "$tmp/prefix" "$tmp/moved"
root="$tmp/moved"
content="$root/share/arena/content"
[ -f "$content/project.json" ] || { echo "no content installed in $content"; exit 1; }

out="$("$root/bin/arena" --validate-content || true)"
echo "$out" | tail -1
echo "$out" | grep -qF "content in $content" || { echo "the installed game did not use $content"; exit 1; }
# Nothing may be wrong with the installed content: every map's scene is there.
echo "$out" | grep -q "^content in $content is valid" || { echo "$out"; exit 1; }
others="$(echo "$out" | grep -v -e "^content in $content" || true)"
[ -z "$others" ] || { echo "$others"; exit 1; }

out="$(XDG_DATA_HOME="$tmp/data" "$root/bin/arena" --headless --frames 30 2>&1)"
echo "$out" | tail -1
echo "$out" | grep -q "headless run finished after 30 frames" || { echo "$out"; exit 1; }

# The installed maps play: a short offline deathmatch against bots prints its score table.
out="$(XDG_DATA_HOME="$tmp/data" "$root/bin/arena" --headless --offline --map Arena01 --rule DeathMatch --bots 2 \
  --seconds 5 2>&1)"
echo "$out" | grep -q "^winner: " || { echo "$out"; exit 1; }

"$root/bin/arena-server" --version | grep -q "^arena-server " || { echo "installed server missing"; exit 1; }

# A fault in the installed content is reported against the installed file: nothing else is read.
echo "{broken" >"$content/project.json"
if out="$("$root/bin/arena" --validate-content)"; then
  echo "a broken installed project.json went unnoticed"
  exit 1
fi
echo "$out" | grep -qF "content in $content:" || { echo "$out"; exit 1; }
echo "install: ok"
