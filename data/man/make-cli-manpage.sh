#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the manual page of tolvane-cli from its template and the program's own help texts, so the
# page always tells what the program it is built with says: the synopsis, the description and the
# exit status from `tolvane-cli --help`, and for every command that help lists a section holding
# `tolvane-cli COMMAND --help`.
# Usage: make-cli-manpage.sh TEMPLATE TOLVANE-CLI OUTPUT
#
# The template is a roff page whose line `.\" HELP` is replaced by those sections. Help texts are
# read by paragraphs (runs of non-blank lines): a paragraph of unindented lines is prose and is
# filled; one with an indented line (an option table, a usage line carried over) keeps its layout.
set -euo pipefail
template=$1 cli=$2 output=$3

# Roff-safe text: backslashes and hyphen-minus signs escaped, a leading dot or quote neutralised.
escape() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\\&&/"; }

# Prints the paragraphs read from standard input as roff.
paragraphs() {
    local -a para=()
    local line
    flush() {
        [ ${#para[@]} -eq 0 ] && return
        local indented=0 l
        for l in "${para[@]}"; do [[ $l == [[:space:]]* ]] && indented=1; done
        echo ".PP"
        [ $indented -eq 1 ] && echo ".nf"
        printf '%s\n' "${para[@]}" | escape
        [ $indented -eq 1 ] && echo ".fi"
        para=()
    }
    while IFS= read -r line || [ -n "$line" ]; do
        if [[ -z ${line//[[:space:]]/} ]]; then flush; else para+=("$line"); fi
    done
    flush
}

# Splits one help text into its usage (the "Usage:" line and the indented lines that carry it on)
# and the rest. Sets the globals usage and rest.
split_usage() {
    usage="" rest=""
    local in_usage=0 line
    while IFS= read -r line || [ -n "$line" ]; do
        if [[ $line == Usage:* ]]; then
            in_usage=1
            usage+="${line#Usage:}"$'\n'
        elif [[ $in_usage -eq 1 && $line == [[:space:]]*[![:space:]]* ]]; then
            usage+="$line"$'\n'
        else
            in_usage=0
            rest+="$line"$'\n'
        fi
    done <<< "$1"
}

# Prints a usage as lines of its own, the first without its leading blanks.
synopsis() {
    echo ".nf"
    printf '%s' "$1" | sed -e '1s/^[[:space:]]*//' | escape
    echo ".fi"
}

top=$(LC_ALL=C.UTF-8 "$cli" --help)
split_usage "$top"
top_usage=$usage

# The commands: the first word of each line indented by two blanks in the section headed
# "Commands:" (or "Subcommands:"), which ends at a blank or unindented line. The section itself
# and the exit-status paragraph are left out of the description.
commands=() description="" exit_status="" section=""
while IFS= read -r line || [ -n "$line" ]; do
    if [[ ${line,,} =~ ^[[:space:]]*(sub)?commands:[[:space:]]*$ ]]; then
        section=commands
        continue
    fi
    if [[ $section == commands ]]; then
        if [[ $line =~ ^\ \ ([a-z0-9][a-z0-9_-]*) ]]; then
            commands+=("${BASH_REMATCH[1]}")
            continue
        elif [[ $line == [[:space:]]*[![:space:]]* ]]; then
            continue
        fi
        section=""
    fi
    if [[ ${line,,} == "exit status"* ]]; then section=exit; fi
    if [[ -z ${line//[[:space:]]/} && $section == exit ]]; then section=""; fi
    if [[ $section == exit ]]; then exit_status+="$line"$'\n'; else description+="$line"$'\n'; fi
done <<< "$rest"

{
    while IFS= read -r line || [ -n "$line" ]; do
        if [[ $line != ".\\\" HELP" ]]; then
            printf '%s\n' "$line"
            continue
        fi
        echo ".SH SYNOPSIS"
        synopsis "$top_usage"
        echo ".SH DESCRIPTION"
        paragraphs <<< "$description"
        echo ".SH COMMANDS"
        for command in "${commands[@]}"; do
            if ! help=$(LC_ALL=C.UTF-8 "$cli" "$command" --help 2>/dev/null); then
                echo "make-cli-manpage: '$command --help' failed; the page leaves the command out" >&2
                continue
            fi
            echo ".SS $command"
            split_usage "$help"
            [ -n "$usage" ] && synopsis "$usage"
            paragraphs <<< "$rest"
        done
        if [ -n "$exit_status" ]; then
            echo ".SH \"EXIT STATUS\""
            paragraphs <<< "$exit_status"
        fi
    done < "$template"
} > "$output.tmp"
mv "$output.tmp" "$output"
