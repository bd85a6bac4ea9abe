#!/bin/sh
# The manual page renders without warnings and has a section for every noun
# that `quelta --help` lists. Usage: man_page.sh PATH/TO/quelta PATH/TO/quelta.1
set -eu
quelta=$1
page=$2
rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>warnings.txt)
if [ -s warnings.txt ]; then
    echo "man warns:"; cat warnings.txt; exit 1
fi
printf '%s\n' "$rendered" | grep -q '^EXIT STATUS' || { echo "no EXIT STATUS section"; exit 1; }
printf '%s\n' "$rendered" | grep -q '^JSON OUTPUT' || { echo "no JSON OUTPUT section"; exit 1; }
nouns=$("$quelta" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$nouns" ] || { echo "quelta --help lists no commands"; exit 1; }
for noun in $nouns; do
    printf '%s\n' "$rendered" | grep -q "^   quelta $noun\$" || { echo "no section for $noun"; exit 1; }
done
echo "renders; sections for: $(echo $nouns)"
