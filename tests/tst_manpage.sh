#!/usr/bin/env bash
# Checks the manual page: man and groff report no warning, and every option
# that the program's --help lists is described in it.
# Usage: tst_manpage.sh <angulon.1> <program>
set -uo pipefail
page=$1 program=$2
fail=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}
quiet() { # command...: true when it succeeds and writes nothing to standard error
  local err
  err=$("$@" 2>&1 >/dev/null) || { echo "$err"; return 1; }
  [ -z "$err" ] || { echo "$err"; return 1; }
}
export LC_ALL=C.UTF-8 MANWIDTH=80
check "man --warnings reports nothing" quiet man --warnings -E UTF-8 -l "$page"
check "groff -ww reports nothing" quiet groff -man -ww -z -K utf8 "$page"
text=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b)
check "the page is named angulon(1)" grep -q '^ANGULON(1)' <<<"$text"
for option in $("$program" --help | grep -oE -- '--?[a-z]+' | sort -u); do
  check "the page describes $option" grep -qe "$option" <<<"$text"
done
check "the page gives the version's exit status and the error status 2" grep -q 'status 2' <<<"$text"
exit $fail
