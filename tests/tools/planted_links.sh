#!/bin/sh
# Links planted beside a file that the atomic write replaces, at the old
# fixed temporary name and at a name shaped like the write's own temporary
# names, both leading to a file elsewhere: after a whole write that file is
# still there, as it was. (Under Wine a removal by name follows such a link.)
# Usage: planted_links.sh WRITER [RUNNER] [DRIVE]
#   WRITER  the killed writer; RUNNER runs it (wine); DRIVE is put before the
#   path it is given (Z:).
set -eu
writer=$1
runner=${2:-}
drive=${3:-}
work=$(mktemp -d /tmp/gravador-links.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pasta" "$work/fora"
echo "documento de fora" >"$work/fora/documento.txt"
ln -s "$work/fora/documento.txt" "$work/pasta/estado.json.novo"
ln -s "$work/fora/documento.txt" "$work/pasta/estado.json.0123456789abcdef.novo"
$runner "$writer" once "$drive$work/pasta/estado.json" 1 >/dev/null
grep -q "^versão 1$" "$work/pasta/estado.json" || { echo "the file was not written"; exit 1; }
if [ "$(cat "$work/fora/documento.txt" 2>/dev/null)" != "documento de fora" ]; then
  echo "the file a planted link leads to was removed or changed"
  exit 1
fi
echo "planted links: the file they lead to is whole"
