#!/usr/bin/env bash
# Kills the commands that write files at random moments and checks every file afterwards: each is
# byte for byte as before or as a complete run leaves it, nothing else appears under any name but
# the writers' own hidden temporary names (".tolv" and six characters, left by a kill between
# naming the temporary file and renaming it), a stream that was changed in place is given back
# whole by `restore` from its recovery file, and a temporary file a kill left is gone after the
# next complete run in its folder.
#
# Every writer runs twice over: as it runs on most file systems (its temporary file has no name
# until it is complete) and as it runs where files without a name cannot be made (FAT, NFS, FUSE;
# TOLVANE_NAMED_TEMPORARY_FILES=1 makes it take that way), where every kill while it writes leaves
# a named temporary file.
#
# Half of the kills come after a random delay within the command's running time; the other half
# (when strace can trace here) right before a random one of the calls that change files
# (pwrite64, fsync, rename, linkat, copy_file_range, …), counted in a complete run.
#
# Usage: tests/crash/kill-writes.sh [RUNS] [TOLVANE_CLI]   (RUNS: 400 by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
runs="${1:-400}"
cli="$(realpath "${2:-$root/build/tolvane-cli}")"
fixtures="$root/tests/fixtures"

# One command a line: name | files it starts with | its arguments | streams it changes in place
# (restored afterwards when changed) | its environment. The files come from the template folder
# made below.
named="TOLVANE_NAMED_TEMPORARY_FILES=1"
cases=(
    "write|s.mpg s.TVN|write s.mpg --width 320|s.mpg|"
    "batch|a.mpg b.mpg a.TVN|batch --fps 25.000 --write-frame-rate a.mpg b.mpg a.mpg|a.mpg b.mpg|"
    "pad|p.mpg p_Tolv.MPG|pad p.mpg||"
    "dat2mpg|v.DAT v.mpg|dat2mpg v.DAT v.mpg||"
    "gop|s.mpg r.txt|gop s.mpg -o r.txt||"
    "write-named|s.mpg s.TVN|write s.mpg --width 320|s.mpg|$named"
    "pad-named|p.mpg p_Tolv.MPG|pad p.mpg||$named"
    "dat2mpg-named|v.DAT v.mpg|dat2mpg v.DAT v.mpg||$named"
    "gop-named|s.mpg r.txt|gop s.mpg -o r.txt||$named"
)
# The calls that change files; a strace kill comes right before one of them.
file_calls=(pwrite64 write fsync rename renameat renameat2 linkat copy_file_range unlink openat)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
template="$work/template"
mkdir -p "$template"

# The template: streams, earlier recovery files and earlier outputs that a run must not lose.
cp "$fixtures/mplex-vcd.mpg" "$template/s.mpg"
cp "$fixtures/mplex-vcd.mpg" "$template/a.mpg"
cp "$fixtures/ffmpeg-ntsc-vcd.mpg" "$template/b.mpg"
# An earlier generation of a recovery file (that of an earlier rewrite to 400 pixels), made under
# the stream's own name, which its trailer holds.
for stream in s a; do
    (
        mkdir -p "$work/gen" && cd "$work/gen" && cp "$fixtures/mplex-vcd.mpg" "$stream.mpg"
        "$cli" write "$stream.mpg" --width 400 >/dev/null
        "$cli" write "$stream.mpg" --width 416 >/dev/null
    ) && cp "$work/gen/$stream.TVN" "$template/$stream.TVN"
done
# A copy source of about 8 MB without its audio padding pack, and an earlier copy.
one="$work/one.mpg"
head -c 2324 "$fixtures/mplex-vcd.mpg" > "$one"
tail -c +4649 "$fixtures/mplex-vcd.mpg" >> "$one"
for _ in $(seq 22); do cat "$one"; done > "$template/p.mpg"
echo "an earlier copy" > "$template/p_Tolv.MPG"
echo "an earlier report" > "$template/r.txt"
if [ -f "$fixtures/ffmpeg-ntsc-vcd.DAT" ]; then
    cp "$fixtures/ffmpeg-ntsc-vcd.DAT" "$template/v.DAT"
    echo "an earlier conversion" > "$template/v.mpg"
fi

# Commands this build has.
active=()
for c in "${cases[@]}"; do
    IFS='|' read -r name files args _ _ <<<"$c"
    have=1
    for f in $files; do [ -e "$template/$f" ] || have=0; done
    if [ "$have" = 1 ] && "$cli" "${args%% *}" --help >/dev/null 2>&1; then
        active+=("$c")
    else
        echo "skipped: $name (not in this build)"
    fi
done

can_strace=0
strace -qq -o /dev/null -e trace=none true >/dev/null 2>&1 && can_strace=1

# run ENV ARGS...: the command line in the current folder with the case's environment.
run() {
    local env="$1"; shift
    if [ -n "$env" ]; then env "$env" "$@"; else "$@"; fi
}

setup() {  # setup DIR FILES...
    local dir="$1"; shift
    rm -rf "$dir"; mkdir -p "$dir"
    for f in "$@"; do cp -p "$template/$f" "$dir/$f"; done
}

# The reference: every case run to its end, its files afterwards, its running time and how often
# it makes each file call.
declare -A seconds calls
for c in "${active[@]}"; do
    IFS='|' read -r name files args _ env <<<"$c"
    # Run where the killed runs will run: some outputs hold their own path.
    setup "$work/run" $files
    start=$(date +%s%N)
    (cd "$work/run" && run "$env" "$cli" $args >/dev/null 2>&1) || { echo "FAIL: $name does not succeed on its own"; exit 1; }
    seconds[$name]=$(( ($(date +%s%N) - start) / 1000 ))  # microseconds
    mv "$work/run" "$work/ref-$name"
    if [ "$can_strace" = 1 ]; then
        setup "$work/count" $files
        (cd "$work/count" && run "$env" strace -f -qq -o "$work/trace" \
            -e trace="$(IFS=,; echo "${file_calls[*]}")" "$cli" $args >/dev/null 2>&1) || true
        counted=""
        for call in "${file_calls[@]}"; do
            n=$(grep -cE "^([0-9]+ +)?$call\(" "$work/trace" || true)
            [ "$n" -gt 0 ] && counted+="$call:$n "
        done
        calls[$name]="$counted"
    fi
done

failures=0
leftovers=0
swept=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

temporaries() {  # the writers' temporary files in DIR
    (cd "$1" && ls -A | grep -E '^\.tolv[a-z0-9]{6}$' || true)
}

# check NAME FILES RESTORED ARGS ENV: every file before or after, no other names, restored streams
# whole, and a temporary file left by the kill removed by the next complete run.
check() {
    local name="$1" files="$2" restored="$3" args="$4" env="$5" dir="$work/run" ref="$work/ref-$name" f
    local left
    left=$(temporaries "$dir")
    for f in $(cd "$dir" && ls -A); do
        case " $files $(cd "$ref" && ls -A | tr '\n' ' ') $(echo $left) " in
            *" $f "*) ;;
            *) fail "$name: unexpected file $f" ;;
        esac
    done
    for f in $(cd "$ref" && ls -A) $files; do
        # A stream changed in place may stand half rewritten (its sequence headers are many small
        # writes): what counts is that its recovery file gives it back, checked below.
        [[ " $restored " == *" $f "* ]] && [ -e "$dir/$f" ] && continue
        if [ -e "$dir/$f" ]; then
            cmp -s "$dir/$f" "$ref/$f" 2>/dev/null && continue
            [ -e "$template/$f" ] && cmp -s "$dir/$f" "$template/$f" && continue
            fail "$name: $f is neither as before nor as a complete run leaves it"
        elif [ -e "$template/$f" ] && [[ " $files " == *" $f "* ]]; then
            fail "$name: $f is gone"
        fi
    done
    for f in $restored; do
        cmp -s "$dir/$f" "$template/$f" && continue
        (cd "$dir" && "$cli" restore "$f" >/dev/null 2>&1) || { fail "$name: restore of $f failed"; continue; }
        cmp -s "$dir/$f" "$template/$f" || fail "$name: restore did not give $f back"
    done
    if [ -n "$left" ]; then
        leftovers=$((leftovers + $(echo "$left" | wc -l)))
        (cd "$dir" && run "$env" "$cli" $args >/dev/null 2>&1) || fail "$name: the run after a kill failed"
        if [ -n "$(temporaries "$dir")" ]; then
            fail "$name: the next run left the temporary files of a killed one: $(echo $left)"
        else
            swept=$((swept + $(echo "$left" | wc -l)))
        fi
    fi
}

declare -A done_runs
for ((i = 0; i < runs; i++)); do
    c="${active[RANDOM % ${#active[@]}]}"
    IFS='|' read -r name files args restored env <<<"$c"
    setup "$work/run" $files
    if [ "$can_strace" = 1 ] && [ $((RANDOM % 2)) = 0 ] && [ -n "${calls[$name]}" ]; then
        read -r -a counted <<<"${calls[$name]}"
        pick="${counted[RANDOM % ${#counted[@]}]}"
        call="${pick%%:*}"; count="${pick##*:}"
        when=$(( RANDOM % count + 1 ))
        (cd "$work/run" && run "$env" strace -f -qq -o /dev/null -e trace="$call" \
            -e inject="$call:signal=KILL:when=$when" "$cli" $args >/dev/null 2>&1) 2>/dev/null || true
    else
        delay=$(( (RANDOM * 32768 + RANDOM) % (seconds[$name] * 12 / 10 + 1) ))
        (cd "$work/run" && if [ -n "$env" ]; then export "${env?}"; fi && exec "$cli" $args >/dev/null 2>&1) &
        pid=$!
        sleep "$(awk -v us="$delay" 'BEGIN { printf "%.6f", us / 1000000 }')"
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    check "$name" "$files" "$restored" "$args" "$env"
    done_runs[$name]=$(( ${done_runs[$name]:-0} + 1 ))
done

summary=""
for name in "${!done_runs[@]}"; do summary+="$name ${done_runs[$name]}, "; done
echo "kill test: $runs runs (${summary%, }); strace kills: $([ "$can_strace" = 1 ] && echo yes || echo no);" \
     "temporary files left by a kill: $leftovers, removed by the next run: $swept; failures: $failures"
[ "$failures" -eq 0 ]
