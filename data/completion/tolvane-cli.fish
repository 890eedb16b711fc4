# fish completion for tolvane-cli.
#
# As in the bash completion, commands, options and option values are read from the program's own
# help texts when completing: the commands from the section headed "Commands:" of
# `tolvane-cli --help`, the options of a command from every --long or -x option named in
# `tolvane-cli COMMAND --help`, and the values of an option from a list written "--option a|b|c"
# there. Everything else completes to file names.

# The command word of the command line being completed, if any.
function __tolvane_cli_command
    set -l tokens (commandline -opc)
    for token in $tokens[2..-1]
        if not string match -q -- '-*' $token
            echo $token
            return 0
        end
    end
    return 1
end

function __tolvane_cli_commands
    set -l tokens (commandline -opc)
    env LC_ALL=C $tokens[1] --help 2>/dev/null | awk '
        tolower($0) ~ /^[ \t]*(sub)?commands:[ \t]*$/ { on = 1; next }
        on && /^  [a-z0-9]/ { print $1; next }
        on && !/^[ \t]+[^ \t]/ { on = 0 }'
end

# The values of the option before the cursor, when its help lists them ("--disc data|vcd|dvd").
function __tolvane_cli_values
    set -l tokens (commandline -opc)
    set -l command (__tolvane_cli_command); or return 1
    set -l prev $tokens[-1]
    string match -q -- '-*' $prev; or return 1
    set -l escaped (string escape --style=regex -- $prev)
    set -l list (env LC_ALL=C $tokens[1] $command --help 2>/dev/null |
        string match -r -- "(?:^|[\[ ])$escaped ([^\] |]+(?:\|[^\] |]+)+)" | sed -n 2p)
    test -n "$list"; or return 1
    string split '|' -- $list
end

function __tolvane_cli_options
    set -l tokens (commandline -opc)
    set -l command (__tolvane_cli_command); or return 1
    env LC_ALL=C $tokens[1] $command --help 2>/dev/null |
        grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]+//' | sort -u
    echo --help
end

complete -c tolvane-cli -f -n 'not __tolvane_cli_command' -a '(__tolvane_cli_commands)'
complete -c tolvane-cli -f -n 'not __tolvane_cli_command' -l help -l version -s V
complete -c tolvane-cli -f -n '__tolvane_cli_values >/dev/null' -a '(__tolvane_cli_values)'
complete -c tolvane-cli -n '__tolvane_cli_command; and not __tolvane_cli_values >/dev/null' \
    -a '(__tolvane_cli_options)'
