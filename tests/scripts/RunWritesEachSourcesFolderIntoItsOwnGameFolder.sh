#!/usr/bin/env bash
# scripts/run writes each folder of sources into a game folder of its own:
# two of one name sharing one, sources without game.keys would take the
# other game's keys. A copy of scripts/run runs beside stand-ins for setup,
# cmake, write_game and the program; write_game notes where it writes.
#   RunWritesEachSourcesFolderIntoItsOwnGameFolder.sh <scripts/run>
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolo_run_games_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/top/scripts" "$work/bin" "$work/build/bin"
cp "$1" "$work/top/scripts/run"
printf '#!/bin/sh\n' > "$work/top/scripts/setup"
printf '#!/bin/sh\n' > "$work/bin/cmake"
printf '#!/bin/sh\n' > "$work/build/bin/TarvoloSolvane"
cat > "$work/build/bin/write_game" <<'STANDIN'
#!/bin/sh
echo "$2" >> "$WRITES"
mkdir -p "$2" && : > "$2/config.lua" && : > "$2/.write_game"
STANDIN
chmod +x "$work/top/scripts/setup" "$work/bin/cmake" "$work/build/bin/TarvoloSolvane" \
  "$work/build/bin/write_game"
export WRITES="$work/writes" TARVOLO_RUN_BUILD="$work/build" PATH="$work/bin:$PATH" DISPLAY=:0
: > "$WRITES"

fail() {
  echo "$1" >&2
  cat "$work/run.log" >&2
  exit 1
}

# Runs scripts/run on the sources $1; prints the game folder it wrote, or
# nothing when it wrote none.
run() {
  local before
  before=$(wc -l < "$WRITES")
  bash "$work/top/scripts/run" "$1" > "$work/run.log" 2>&1 || return $?
  [ "$(wc -l < "$WRITES")" -gt "$before" ] && tail -n 1 "$WRITES"
  return 0
}

for sources in a/mygame b/mygame c/mygame; do
  mkdir -p "$work/$sources"
  echo "name = My Game" > "$work/$sources/game.txt"
done
ln -s "$work/a" "$work/link"

a=$(run "$work/a/mygame")
b=$(run "$work/b/mygame")
[[ "$a" =~ ^"$work"/build/games/mygame-[0-9a-f]{8}$ ]] || fail "a's game folder is $a"
[[ "$b" =~ ^"$work"/build/games/mygame-[0-9a-f]{8}$ ]] || fail "b's game folder is $b"
[ "$a" != "$b" ] || fail "two sources folders of one name share $a"
# One folder, however it is reached, keeps its game folder.
[ "$(run "$work/a/mygame")" = "$a" ] || fail "a's game folder moved"
[ "$(run "$work/link/mygame")" = "$a" ] || fail "a's game folder reached through a link is another"

# A folder that earlier runs wrote at games/<name>: one of write_game's
# record came from sources that keep their keys in game.keys, and sources
# without one write their own.
old="$work/build/games/mygame"
mkdir -p "$old"
: > "$old/config.lua"
: > "$old/.write_game"
c=$(run "$work/c/mygame")
[[ "$c" =~ ^"$old"-[0-9a-f]{8}$ && "$c" != "$a" && "$c" != "$b" ]] || fail "c's game folder is $c"
rm -r "$c" "$old/.write_game"
# Written before sources kept their keys (no record), it may hold the only
# copy of theirs: sources without game.keys stop rather than guess.
status=0
written=$(run "$work/c/mygame") || status=$?
[ "$status" -eq 1 ] || fail "sources without game.keys beside $old ended with $status"
[ -z "$written" ] || fail "sources without game.keys beside $old were written into $written"
grep -qF "$old was written before" "$work/run.log" || fail "the stop does not name $old"
grep -qF "move it to $c " "$work/run.log" || fail "the stop does not name $c"
: > "$work/c/mygame/game.keys"
[ "$(run "$work/c/mygame")" = "$c" ] || fail "sources with game.keys were not written into $c"
rm -r "$c" "$work/c/mygame/game.keys"
# Moved as the stop says, it is written there.
mv "$old" "$c"
[ "$(run "$work/c/mygame")" = "$c" ] || fail "sources without game.keys were not written into $c"
echo "each sources folder got a game folder of its own"
