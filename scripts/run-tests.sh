#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tests of a build folder with ctest (every test, or those the extra ctest arguments
# select, e.g. -LE 'player|screen|slow' for the fast suite). A failed test labelled `player` drives
# the real player (libmpv), which can miss a frame deadline on a loaded machine: it is run once
# more, and the run says so, with its name, whatever the rerun gives. Any other failure, or a
# player test that fails twice, fails the run.
# Usage: scripts/run-tests.sh BUILD-DIR [CTEST-ARGUMENTS...]
set -euo pipefail
build="$1"
shift
cd "$build"
export QT_QPA_PLATFORM=offscreen
jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

status=0
ctest --output-on-failure -j "$jobs" --timeout 600 "$@" || status=$?
[ $status -eq 0 ] && exit 0
failed_log=Testing/Temporary/LastTestsFailed.log
[ -s "$failed_log" ] || exit $status  # ctest itself failed, not a test

# The failed tests ("NUMBER:NAME" lines) and the numbers of the player tests.
mapfile -t failed <"$failed_log"
mapfile -t player < <(ctest -N -L '^player$' | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p')
others=() rerun=() numbers=0,0,0
for line in "${failed[@]}"; do
    if [[ " ${player[*]} " == *" ${line%%:*} "* ]]; then
        rerun+=("${line#*:}")
        numbers+=",${line%%:*}"
    else
        others+=("${line#*:}")
    fi
done

rerun_status=0
if [ ${#rerun[@]} -gt 0 ]; then
    echo
    printf 'RERUN (drives the real player, failed once): %s\n' "${rerun[@]}"
    ctest --output-on-failure --timeout 600 -I "$numbers" || rerun_status=$?
    again=()
    [ $rerun_status -ne 0 ] && [ -s "$failed_log" ] && mapfile -t again < <(sed 's/^[0-9]*://' "$failed_log")
    for name in "${rerun[@]}"; do
        if [[ " ${again[*]} " == *" $name "* ]] || { [ $rerun_status -ne 0 ] && [ ${#again[@]} -eq 0 ]; }; then
            echo "RERUN FAILED AGAIN: $name"
        else
            echo "RERUN PASSED: $name (an intermittent failure; its first output is above)"
        fi
    done
fi
if [ ${#others[@]} -gt 0 ]; then
    echo
    printf 'FAILED (not rerun): %s\n' "${others[@]}"
fi
[ ${#others[@]} -eq 0 ] && [ $rerun_status -eq 0 ]
