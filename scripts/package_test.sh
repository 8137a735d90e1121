#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks it as a user and a
# distribution would: lintian, the desktop entry, the software-centre data, the file types,
# the manual pages against the programs' --help, the manual, the plug-ins found where they are
# installed, the thumbnailer and the bash completion. A tool that is missing skips its check;
# without dpkg-deb or cpack the whole test is skipped (exit 77).
# Usage: scripts/package_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
for t in cpack dpkg-deb; do
  command -v "$t" >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "skip: $*"; }
have() { command -v "$1" >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the package -------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; exit 1; }
deb=$(ls "$work"/pkg/*.deb | head -n1)
[ -f "$deb" ] || { fail "no .deb made"; exit 1; }
echo "package: $(basename "$deb")"

if have lintian; then
  # Errors and warnings fail; the tags about the program's own licence text are not ours to fix.
  if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian"
  else
    grep -E '^[EW]:' "$work/lintian.log" && fail "lintian reports errors or warnings"
  fi
else skip "lintian"; fi

root=$work/root
dpkg -x "$deb" "$root" || { fail "dpkg -x"; exit 1; }
bin=$root/usr/bin
share=$root/usr/share

# --- desktop entry, software-centre data, file types -----------------------------------
if have desktop-file-validate; then
  desktop-file-validate "$share/applications/quovo.desktop" || fail "desktop-file-validate"
else skip "desktop-file-validate"; fi
grep -q '^MimeType=.*image/x-quovex-qvf;' "$share/applications/quovo.desktop" || fail "the desktop entry does not take QVF"

if have appstreamcli; then
  appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml || fail "appstreamcli validate"
else skip "appstreamcli"; fi

mimexml=$share/mime/packages/quovex.xml
if have xmllint; then
  xmllint --noout "$mimexml" || fail "xmllint $mimexml"
else skip "xmllint"; fi
if have update-mime-database; then
  cp -r "$share/mime" "$work/mime"
  update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database"
  for t in image/x-quovex-qvf application/x-quovex-reduction-settings application/x-quovex-batch-settings \
           application/x-quovex-batch-list; do
    [ -f "$work/mime/$t.xml" ] || fail "MIME type $t not in the database"
  done
  grep -q 'qvf' "$work/mime/globs2" || fail "*.qvf not in the glob list"
  grep -aq 'QVFX' "$work/mime/magic" || fail "the QVF magic bytes are not in the magic list"
else skip "update-mime-database"; fi

# --- plug-ins where the installed programs look for them --------------------------------
for m in palriff palact; do
  [ -f "$root/usr/lib/quovex/Plugins/$m.qvp" ] || fail "$m.qvp not in /usr/lib/quovex/Plugins"
done
[ -e "$bin/Plugins" ] && fail "a Plugins folder inside /usr/bin"
formats=$("$bin/quovo-cli" formats 2>&1)
for m in palriff palact; do
  grep -q "/usr/bin/../lib/quovex/Plugins/$m.qvp" <<<"$formats" || fail "the installed quovo-cli does not load $m: $formats"
done
for f in copyright changelog.gz; do
  [ -f "$share/doc/quovex/$f" ] || fail "no /usr/share/doc/quovex/$f"
done

# --- manual pages against --help ---------------------------------------------------------
commands=$("$bin/quovo-cli" --help | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort -u)
[ -n "$commands" ] || fail "no commands in quovo-cli --help"
if have man; then
  for page in quovo quovo-cli; do
    [ -f "$share/man/man1/$page.1.gz" ] || fail "no man page $page(1)"
  done
  export MANWIDTH=200
  clitext=$(LC_ALL=C.UTF-8 man -l "$share/man/man1/quovo-cli.1.gz" 2>"$work/man.err" | col -b)
  [ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man quovo-cli warns"; }
  for c in $commands; do
    grep -q "^   $c\$" <<<"$clitext" || fail "quovo-cli(1) has no section for the command $c"
    for o in $("$bin/quovo-cli" "$c" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
      grep -qF -- "$o" <<<"$clitext" || fail "quovo-cli(1) does not name $c $o"
    done
  done
  for s in 'EXIT STATUS' ENVIRONMENT FILES; do
    grep -q "^$s" <<<"$clitext" || fail "quovo-cli(1) has no $s section"
  done
  guitext=$(LC_ALL=C.UTF-8 man -l "$share/man/man1/quovo.1.gz" 2>"$work/man.err" | col -b)
  [ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man quovo warns"; }
  for o in $("$bin/quovo" --help | grep -oE -- '(^| )--?[a-z][a-z0-9-]*' | tr -d ' ' | sort -u); do
    grep -qF -- "$o" <<<"$guitext" || fail "quovo(1) does not name $o of quovo --help"
  done
  for v in XDG_CONFIG_HOME HOME TMPDIR; do
    grep -q "$v" <<<"$guitext" || fail "quovo(1) does not name $v"
    grep -q "$v" <<<"$clitext" || fail "quovo-cli(1) does not name $v"
  done
else skip "man"; fi

# --- the manual ----------------------------------------------------------------------------
manual=$share/doc/quovex/manual
[ -f "$manual/index.html" ] || fail "no manual start page"
# The installed manual is the checked one (the unit tests hold it against the menu tables).
for f in "$src"/docs/manual/*; do
  cmp -s "$f" "$manual/$(basename "$f")" || fail "manual file $(basename "$f") not installed as it is"
done
for c in $commands; do
  grep -q "quovo-cli $c" "$manual/cli.html" || fail "the manual does not describe quovo-cli $c"
done

# --- thumbnailer -----------------------------------------------------------------------------
thumbnailer=$share/thumbnailers/quovex.thumbnailer
grep -q '^MimeType=image/x-quovex-qvf;' "$thumbnailer" || fail "the thumbnailer does not take QVF"
if have convert; then
  convert -size 300x200 gradient:'#2060c0-#f0d020' "$work/pic.png"
  "$bin/quovo-cli" convert "$work/pic.png" "$work/pic.qvf" || fail "convert to QVF"
  exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
  cmd=${exec_line//%i/$work/pic.qvf}
  cmd=${cmd//%o/$work/thumb-XXXX}
  cmd=${cmd//%s/128}
  cmd=${cmd/#quovo-cli/$bin/quovo-cli}
  $cmd || fail "the thumbnailer's command: $cmd"
  # A PNG of 128 x 85: the signature and the IHDR size.
  sig=$(od -An -tx1 -N8 "$work/thumb-XXXX" | tr -d ' \n')
  [ "$sig" = 89504e470d0a1a0a ] || fail "the thumbnail is no PNG ($sig)"
  size=$(identify -format '%wx%h' "$work/thumb-XXXX" 2>/dev/null)
  [ "$size" = 128x85 ] || fail "thumbnail size $size, not 128x85"
else skip "thumbnailer (no ImageMagick to make a picture)"; fi

# --- bash completion -----------------------------------------------------------------------
comp=$share/bash-completion/completions/quovo-cli
if [ -f "$comp" ]; then
  mkdir -p "$work/files/sub"
  touch "$work/files/pic.qvf" "$work/files/pic.txt" "$work/files/run.bcs" "$work/files/PIC2.PNG"
  PATH="$bin:$PATH" bash --norc -c '
    [ -f /usr/share/bash-completion/bash_completion ] && . /usr/share/bash-completion/bash_completion
    . "$1"
    cd "$2"
    complete_line() {  # the candidates for the last word of the line
      read -ra COMP_WORDS <<<"$1"
      [[ $1 == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=$1; COMP_POINT=${#1}
      COMPREPLY=(); _quovo_cli quovo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort
    }
    bad=0
    expect() {  # LINE WORD: WORD is among the candidates
      complete_line "$1" | grep -qx -- "$2" || { echo "FAIL: completing \"$1\" does not offer $2: $(complete_line "$1" | tr "\n" " ")"; bad=1; }
    }
    refuse() {
      complete_line "$1" | grep -qx -- "$2" && { echo "FAIL: completing \"$1\" offers $2"; bad=1; }
      return 0
    }
    for c in $3; do expect "quovo-cli ${c:0:2}" "$c"; done
    expect "quovo-cli op sc" scale
    expect "quovo-cli op chr" chroma-key
    expect "quovo-cli reduce --col" --colours
    expect "quovo-cli op scale a.png b.png --wid" --width
    expect "quovo-cli palette in.qvf out.qvf so" sort
    expect "quovo-cli palette in.qvf out.qvf bank-" bank-delete
    expect "quovo-cli convert pi" pic.qvf
    expect "quovo-cli convert PI" PIC2.PNG
    expect "quovo-cli convert " sub
    refuse "quovo-cli convert pi" pic.txt
    expect "quovo-cli batch r" run.bcs
    refuse "quovo-cli batch p" pic.qvf
    exit $bad
  ' _ "$comp" "$work/files" "$commands" || fail "bash completion"
else fail "no bash completion installed"; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
