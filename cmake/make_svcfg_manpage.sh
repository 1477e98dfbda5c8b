#!/bin/sh
# Writes svcfg's man page from its own help, so the page never disagrees with
# the program: the overview from `svcfg --help`, then each command's --help.
#   make_svcfg_manpage.sh SVCFG VERSION OUT.gz
set -eu
svcfg=$1
version=$2
out=${3%.gz}
include=$out.include

# Commands as the overview lists them: "  name   description".
commands=$("$svcfg" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "make_svcfg_manpage: no commands in '$svcfg --help'" >&2; exit 1; }

{
  printf '[COMMANDS]\n'
  for cmd in $commands; do
    printf '.SS %s\n.nf\n' "$cmd"
    # Backslashes and leading dots are roff's own; quote them.
    "$svcfg" "$cmd" --help | sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/'
    printf '.fi\n'
  done
  printf '[SEE ALSO]\n'
  printf 'sondrevale-editor, the editor; sv-unit-sim --help, the simulated unit.\n'
} >"$include"

help2man --no-info --version-string="$version" \
  --name="inspect and convert SondreVale project files, and talk to a unit" \
  --include="$include" --output="$out" "$svcfg"
rm -f "$include"
# Compressed without a time stamp, so a rebuild gives the same bytes.
gzip -9nf "$out"
