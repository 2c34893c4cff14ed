#!/usr/bin/env bash
# The include checker against scratch copies of the game's sources, each with
# one planted file: it must pass the clean copy and allowed edges, and fail
# with the planted file and line for every broken rule.
set -uo pipefail
repo="$1"
checker="$repo/scripts/check-includes"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# case <name> <expected: pass|fail> <planted path> <expected text or -> <checker flags> <<< contents
run_case() {
  local name="$1" expected="$2" planted="$3" text="$4" flags="$5"
  local tree="$scratch/$name"
  mkdir -p "$tree"
  cp -r "$repo/Source" "$tree/Source"
  mkdir -p "$(dirname "$tree/$planted")"
  cat > "$tree/$planted"
  local output status
  output="$("$checker" --root "$tree" $flags 2>&1)"
  status=$?
  if [ "$expected" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL $name: expected no fault, got:"; echo "$output"; failures=$((failures + 1))
  elif [ "$expected" = fail ] && { [ $status -ne 1 ] || ! grep -qF -- "$text" <<<"$output"; }; then
    echo "FAIL $name: expected a fault naming '$text', got status $status:"; echo "$output"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case clean pass Source/GameWorld/Fine.h - --no-compile <<'CODE'
#pragma once
#include "Source/InGame/Core/Clan.h"
CODE

run_case cross_folder_header fail Source/GameWorld/Bad.h "Source/GameWorld/Bad.h:2:" --no-compile <<'CODE'
#pragma once
#include "Source/InGame/Interface/HUD.h"
CODE

run_case ai_includes_landscape fail Source/ai/Bad.h "Source/ai/Bad.h:3:" --no-compile <<'CODE'
#pragma once

#include "Source/Landscape/ObjectManager.h"
CODE

run_case landscape_includes_ai pass Source/Landscape/Paths.h - --no-compile <<'CODE'
#pragma once
#include "Source/ai/WaypointPaths.h"
CODE

run_case source_file_includes_anything pass Source/GameWorld/Any.cpp - --no-compile <<'CODE'
#include "Source/InGame/Interface/HUD.h"
#include "Source/Multiplayer/Server.h"
CODE

run_case foundation_includes_game fail Source/Shell/bad_shell.h "Source/Shell/bad_shell.h:2:" --no-compile <<'CODE'
#pragma once
#include "Source/GameWorld/GameWorld.h"
CODE

run_case member_outside_owner fail Source/GameWorld/Stray.cpp "Source/GameWorld/Stray.cpp:3:" --no-compile <<'CODE'
#include "Source/Landscape/ObjectManager.h"

void ObjectManager::build_quadtree() {}
CODE

run_case member_in_a_fake pass tests/fakes/Landscape/Another.cpp - --no-compile <<'CODE'
#include "Source/Landscape/ObjectManager.h"

void ObjectManager::build_quadtree() {}
CODE

# A namespaced helper type of a game folder is no hub: a foundation class of
# the same name defines its members freely, while a global one stays guarded.
namespace_tree="$scratch/namespaced"
mkdir -p "$namespace_tree/Source/GameWorld" "$namespace_tree/Source/Shell"
printf '#pragma once\nnamespace detail {\nstruct Record {\n    int a;\n};\n}  // namespace detail\nstruct Ledger {\n    void add();\n};\n' \
  > "$namespace_tree/Source/GameWorld/Tables.h"
printf 'void Record::clear() {}\nvoid Ledger::add() {}\n' > "$namespace_tree/Source/Shell/record.cpp"
output="$("$checker" --root "$namespace_tree" --no-compile 2>&1)"
if [ $? -eq 1 ] && grep -qF "Source/Shell/record.cpp:2: defines a member of Ledger" <<<"$output" \
   && ! grep -qF "record.cpp:1:" <<<"$output"; then
  echo "ok   namespaced_type_is_no_hub"
else
  echo "FAIL namespaced_type_is_no_hub:"; echo "$output"; failures=$((failures + 1))
fi

# Compile only the planted header: a tree with nothing else in the game folders.
compile_tree="$scratch/compile"
mkdir -p "$compile_tree/Source/GameWorld"
printf '#pragma once\nstruct Broken {\n    Missing value;\n};\n' > "$compile_tree/Source/GameWorld/Broken.h"
output="$("$checker" --root "$compile_tree" 2>&1)"
if [ $? -eq 1 ] && grep -qF "Source/GameWorld/Broken.h:1: does not compile alone" <<<"$output"; then
  echo "ok   header_that_does_not_compile_alone"
else
  echo "FAIL header_that_does_not_compile_alone:"; echo "$output"; failures=$((failures + 1))
fi

[ $failures -eq 0 ]
