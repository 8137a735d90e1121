#!/bin/sh
# Writes the manual page quovo-cli(1) from the program's own help: the overview of
# "quovo-cli --help" and the help of every command it lists, between the fixed sections of
# quovo-cli.1.head and quovo-cli.1.tail. The page therefore cannot differ from the program.
# usage: make-cli-man.sh QUOVO_CLI VERSION SOURCE_DIR OUT
set -eu
cli=$1 version=$2 src=$3 out=$4

# Help text as roff: kept as written (no filling), backslashes and leading dots escaped.
verbatim() {
  printf '.nf\n'
  sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/' -e 's/^-/\\-/' -e 's/ -/ \\-/g'
  printf '.fi\n'
}

# The commands of the overview: the first word of each line of its "Commands:" block.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' | awk '!seen[$0]++')

tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
{
  sed "s/@VERSION@/$version/" "$src/quovo-cli.1.head"
  printf '.SH USAGE\n'
  "$cli" --help | verbatim
  printf '.SH COMMANDS\n'
  for c in $commands; do
    printf '.SS %s\n' "$c"
    "$cli" "$c" --help | verbatim
  done
  cat "$src/quovo-cli.1.tail"
} >"$tmp"
mv "$tmp" "$out"
trap - EXIT
