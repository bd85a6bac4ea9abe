#!/bin/sh
# Prints, for help2man's --include, the sections that `quelta --help` alone
# does not give: COMMANDS, the help of every command (each noun's verbs too),
# and EXIT STATUS, from the exit codes at the end of the help.
# Usage: man-commands.sh PATH/TO/quelta
set -eu
quelta=$1

# Help text as roff lines: backslashes escaped, no line starting a request.
roff() {
    sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
}

# The names under "Subcommands:" in a help text.
subcommands() {
    sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

section() {
    help=$("$quelta" "$@" --help)
    printf '.SS "quelta %s"\n.nf\n' "$*"
    printf '%s\n' "$help" | sed '/^Exit codes:/,$d' | roff
    printf '.fi\n'
    for verb in $(printf '%s\n' "$help" | subcommands); do
        section "$@" "$verb"
    done
}

echo '[COMMANDS]'
for noun in $("$quelta" --help | subcommands); do
    section "$noun"
done

echo '[EXIT STATUS]'
"$quelta" --help | sed -n '/^Exit codes:/,$p' | sed '1d' |
    sed 's/^ *\([0-9][0-9]*\) *\(.*\)/.TP\n.B \1\n\2/' | roff
