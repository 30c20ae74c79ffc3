#!/usr/bin/env bash
# Compiles an include of each case's header with its target's flags and
# checks that the header is found, or is missing (and nothing else failed).
#   layers_test.sh COMPILER FLAGS_DIR "target header ok|missing[:first]"...
# where first is the header the compiler must find missing (default: the
# header itself) when the header is there but stands on a layer that is not.
set -uo pipefail
compiler=$1 flags_dir=$2
shift 2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for case in "$@"; do
  read -r target header expect <<<"$case"
  missing=$header
  if [[ $expect == missing:* ]]; then
    missing=${expect#missing:}
    expect=missing
  fi
  mapfile -t flags < <(grep -v '^$' "$flags_dir/$target.flags")
  if [[ $header == */* || $header == *.h ]]; then
    printf '#include "%s"\n' "$header" >"$work/probe.cpp"
  else
    printf '#include <%s>\n' "$header" >"$work/probe.cpp"
  fi
  # The compiler's messages in English, whatever the locale: they are read below.
  out=$(LC_ALL=C "$compiler" -std=c++17 -fPIC -fsyntax-only "${flags[@]}" "$work/probe.cpp" 2>&1)
  status=$?
  if [ "$expect" = ok ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL: $target cannot include $header:"; echo "$out" | head -5; failed=1
    fi
  elif [ $status -eq 0 ]; then
    echo "FAIL: $target includes $header, which its layer must not see"; failed=1
  elif ! grep -q "${missing}: No such file or directory\|'${missing}' file not found" <<<"$out"; then
    echo "FAIL: $target including $header failed, but not for want of $missing:"; echo "$out" | head -5; failed=1
  fi
done
[ $failed -eq 0 ] && echo "layers: $# cases hold"
exit $failed
