#!/usr/bin/env bash
# The layering check passes on a small clean tree and fails on each upward include added to a copy.
#   check_layers_cases.sh CHECK_LAYERS WORK_DIR
set -u
check=$1 work=$2
fixture="$(dirname "$0")/fixture"
failures=0

if ! out=$("$check" "$fixture" 2>&1); then
  echo "FAIL: the clean fixture is rejected:"
  echo "$out"
  failures=$((failures + 1))
fi

# file | line added to it | words the report must contain
cases=(
  'src/game/network/RoomManager.h|#include "roomnet/client/Client.h"|reaches the room service'
  'src/game/match/Rules.h|#include <roomnet/protocol/Value.h>|reaches the room service'
  'src/game/network/RoomManager.h|#include "engine/network/ServiceClient.h"|own client'
  'src/game/network/RoomManager.h|roomnet::Client* client = nullptr;|not roomnet::'
  'src/game/data/ItemData.h|#include "game/network/RoomManager.h"|data/ and economy/'
  'src/game/data/ItemData.h|#include "game/character/CharacterEntity.h"|data/ and economy/'
  'src/game/economy/Shop.h|#include "game/match/Rules.h"|data/ and economy/'
  'src/game/economy/Shop.h|#include <game/ui/UIShop.h>|data/ and economy/'
  'src/engine/network/NetworkService.h|#include "game/data/ItemData.h"|engine must not include the game'
  'src/roomnet/client/Client.h|#include "engine/core/World.h"|roomnet must not include'
  'src/game/data/ItemData.h|#include "apps/arena/Main.h"|must not include the apps'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line words <<< "$entry"
  tree="$work/case"
  rm -rf "$tree"
  mkdir -p "$work"
  cp -r "$fixture" "$tree"
  echo "$line" >> "$tree/$file"
  if out=$("$check" "$tree" 2>&1); then
    echo "FAIL: $file with '$line' passed"
    failures=$((failures + 1))
  elif ! grep -q -- "$words" <<< "$out"; then
    echo "FAIL: $file with '$line' failed without naming '$words':"
    echo "$out"
    failures=$((failures + 1))
  fi
done
rm -rf "$work/case"
[ $failures -eq 0 ] && echo "layering cases: ok (${#cases[@]} upward includes caught)"
exit $((failures > 0))
