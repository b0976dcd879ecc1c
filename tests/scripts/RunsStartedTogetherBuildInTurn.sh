#!/usr/bin/env bash
# Two scripts/run started together must not build at once: the build of one
# would replace a program the other is starting ("Text file busy"). A stand-in
# cmake notes when each build step begins and ends; none may overlap.
#   RunsStartedTogetherBuildInTurn.sh <scripts/run>
set -euo pipefail

run=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolo_runs_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
echo "begin $(date +%s%N)" >> "$STEPS"
sleep 1
echo "end $(date +%s%N)" >> "$STEPS"
STANDIN
chmod +x "$work/bin/cmake"

export STEPS="$work/steps" TARVOLO_RUN_BUILD="$work/build" PATH="$work/bin:$PATH"
# The runs end once they find no programs built; only their build steps count.
"$run" > "$work/a.log" 2>&1 &
a=$!
"$run" > "$work/b.log" 2>&1 &
b=$!
wait "$a" || true
wait "$b" || true

# Four steps (configure and build of each run), each ended before the next began.
if [ "$(grep -c '^begin' "$STEPS")" -ne 4 ]; then
  echo "expected four build steps:" >&2
  cat "$STEPS" "$work/a.log" "$work/b.log" >&2
  exit 1
fi
open=0
while read -r what _; do
  if [ "$what" = begin ]; then open=$((open + 1)); else open=$((open - 1)); fi
  if [ "$open" -gt 1 ]; then
    echo "two runs built at once:" >&2
    cat "$STEPS" >&2
    exit 1
  fi
done < "$STEPS"
echo "the runs built in turn"
