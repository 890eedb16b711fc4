#!/usr/bin/env bash
# Gathers the texts marked in the code (Tr, N_) and merges them into po/en.po: new texts get an
# empty entry to translate, texts no longer in the code are kept as obsolete (#~). Needs gettext.
set -euo pipefail
cd "$(dirname "$0")/.."
template=$(mktemp --suffix=.pot)
trap 'rm -f "$template"' EXIT
git ls-files 'src/*.cpp' 'src/*.h' 'cli/*.cpp' 'cli/*.h' |
    xgettext --from-code=UTF-8 --language=C++ -k -kTr -kN_ -kTrQ --no-location --sort-output \
        --package-name=Tolvane -o "$template" -f -
msgmerge --quiet --update --no-fuzzy-matching --backup=none --no-location --sort-output \
    po/en.po "$template"
untranslated=$(msgattrib --untranslated --no-obsolete po/en.po | grep -c '^msgid "' || true)
# The header entry counts as one.
echo "po/en.po: $((untranslated > 0 ? untranslated - 1 : 0)) texts without an English text"
