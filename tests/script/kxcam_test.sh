#!/usr/bin/env bash
# kxcam of each distribution folder on what a careless user and a full disk do to it: each failure
# ends with the README's exit code and one line in words, and the files it writes appear whole or
# not at all, never through a link. Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

# Cases that mount a small or read-only file system run in a mount namespace of their own: root's,
# else a user namespace's. Where neither is permitted they skip, saying why.
mounts=
if unshare -m true 2>/dev/null; then mounts="unshare -m"
elif unshare -rm true 2>/dev/null; then mounts="unshare -rm"
else echo "skipped the cases that mount: unshare -m is not permitted here"; fi

# One case a line: name | exit code | the error output's first line (an extended regular expression;
# empty: no error output at all) | the command, run by bash in a fresh folder ($PWD) with `kxcam` and `tmpfs FOLDER OPTIONS`
# | what must hold afterwards, in the same folder (empty: nothing more). Cases whose command
# mounts are marked "mounts".
cases=$(cat <<'EOF'
xml into a full device        | 1 | ^kxcam: write the output: no space left on device$ | kxcam xml GE0001 >/dev/full |
help into a full device       | 1 | ^kxcam: write the output: no space left on device$ | kxcam --help >/dev/full |
list with no standard output  | 1 | ^kxcam: the standard output is closed$ | kxcam list >&- |
a negative time-out           | 2 | ^--timeout must be 0 or more milliseconds$ | kxcam grab GE0001 --timeout -1 --out f | [ ! -e f ]
the longest time-out          | 0 |    | kxcam stats GE0001 --count 2 --timeout 9223372036854775807 >out | grep -q '^stream .*: [0-9]* frames, 0 dropped' out
save-features into a folder   | 1 | ^kxcam: save the features of GE0001 to f: it is a folder$ | mkdir f && kxcam save-features GE0001 f | [ -z "$(ls -A f)" ]
load-features of no file      | 1 | ^kxcam: load the features of GE0001 from f: no such file$ | kxcam load-features GE0001 f |
a folder under a file         | 1 | ^kxcam: make the folder f/g: not a directory$ | touch f && kxcam grab GE0001 --out f/g | [ -f f ]
mounts: a read-only folder    | 1 | ^kxcam: write f/GE0001-0001.png: read-only file system$ | mkdir f && tmpfs f ro && kxcam grab GE0001 --out f | [ -z "$(ls -A f)" ]
mounts: a BMP on a full disk  | 1 | ^kxcam: write f/GE0001-0001.bmp: no space left on device$ | mkdir f && tmpfs f size=64k && kxcam grab GE0001 --out f --format bmp | [ -z "$(ls -A f)" ]
a link at the target          | 0 |    | mkdir f && echo mine >kept && ln -s ../kept f/GE0001-0001.png && kxcam grab GE0001 --out f >/dev/null | [ "$(cat kept)" = mine ] && [ ! -L f/GE0001-0001.png ] && [ "$(head -c 4 f/GE0001-0001.png | tail -c 3)" = PNG ]
a file replaced whole         | 0 |    | mkdir f && echo old >f/GE0001-0001.bmp && kxcam grab GE0001 --out f --format bmp >/dev/null | [ "$(ls -A f)" = GE0001-0001.bmp ] && [ "$(head -c 2 f/GE0001-0001.bmp)" = BM ] && [ "$(stat -c %s f/GE0001-0001.bmp)" -eq 308278 ]
EOF
)

trim() { local s="$1"; s="${s#"${s%%[![:space:]]*}"}"; echo "${s%"${s##*[![:space:]]}"}"; }

for target in x86_64 i386; do
  dist="$SOURCE/build/dist/$target"
  [ -x "$dist/kxcam" ] || { echo "skipped $target: no $dist/kxcam"; continue; }
  case "$target" in
    i386) jdk=/usr/lib/jvm/java-17-openjdk-i386 ;;
    *) jdk=/usr/lib/jvm/java-17-openjdk-amd64 ;;
  esac
  while IFS='|' read -r name exit first command after; do
    name=$(trim "$name"); exit=$(trim "$exit"); first=$(trim "$first"); command=$(trim "$command")
    after=$(trim "$after")
    run=()
    if [[ "$name" == mounts:* ]]; then
      [ -n "$mounts" ] || continue
      read -r -a run <<<"$mounts"
    fi
    d=$(mktemp -d "$WORK/case.XXXXXX")
    # The command and the check run in one shell, so that the check sees what was mounted.
    (cd "$d" && JAVA_HOME="$jdk" KXCAM="$dist/kxcam" COMMAND="$command" AFTER="${after:-true}" "${run[@]}" bash -c '
      kxcam() { "$KXCAM" "$@"; }
      tmpfs() { mount -t tmpfs -o "$2" tmpfs "$1"; }
      mkdir .case
      (eval "$COMMAND") 2>.case/err
      echo $? >.case/rc
      (eval "$AFTER") >.case/after 2>&1 && touch .case/held')
    rc=$(cat "$d/.case/rc" 2>/dev/null || echo none)
    check "$target: $name: exits $exit" "$([ "$rc" = "$exit" ]; echo $?)"
    if [ -z "$first" ]; then
      said=$([ ! -s "$d/.case/err" ]; echo $?)
      check "$target: $name: prints no error" "$said"
    else
      said=$(head -n 1 "$d/.case/err" | grep -q -E -- "$first" && ! grep -q -E '^\s+at |Exception' "$d/.case/err" &&
             { [ "$exit" != 1 ] || [ "$(wc -l <"$d/.case/err")" -eq 1 ]; }; echo $?)
      check "$target: $name: says why in one line" "$said"
    fi
    [ "$rc" = "$exit" ] && [ "$said" -eq 0 ] || sed 's/^/        /' "$d/.case/err" | head -n 5
    if [ -n "$after" ]; then
      check "$target: $name: $after" "$([ -e "$d/.case/held" ]; echo $?)"
    fi
  done <<<"$cases"
done
report
