#!/usr/bin/env bash
# The README's offline Maven steps, run as they stand with Debian's packaged Maven and plugins on
# the x86_64 distribution folder, each way in a home and local repository of its own: the
# project builds and its program lists the cameras. Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

dist="$SOURCE/build/dist/x86_64"
plugins=/usr/share/maven-repo/org/apache/maven/plugins
if ! command -v mvn >/dev/null || [ ! -d "$plugins/maven-compiler-plugin" ] || [ ! -d "$plugins/maven-install-plugin" ]; then
  echo "skipped: no Debian Maven with its plugins here (./kx test installs maven and libmaven-*-plugin-java where it may)"
  report; exit
fi
[ -d "$dist/maven" ] || { echo "skipped: no $dist/maven"; report; exit; }

# The README's fenced sh block that follows the first line matching PATTERN, the distribution
# folder's path put in for the README's placeholder.
block() {
  awk -v pattern="$1" '
    index($0, pattern) { found = 1; next }
    found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$SOURCE/README.md" | sed "s|/path/to/build/dist/x86_64|$dist|g"
}
project=$(block "tests/script/maven_test.sh")
others=$(block "The other two ways")
# The lines of the other ways after the comment that starts with PREFIX, up to the next comment.
way() { awk -v prefix="# $1" 'index($0, prefix) == 1 { on = 1; next } /^#/ { on = 0 } on' <<<"$others"; }

run() {  # run NAME MVN-LINES: the project's steps with its mvn line replaced; prints the output
  local home="$WORK/$1"
  mkdir -p "$home"
  local steps
  steps=$(awk -v lines="$2" '/^mvn / && !done { print lines; done = 1; next } { print }' <<<"$project")
  (cd "$home" && HOME="$home" MAVEN_OPTS="-Duser.home=$home" JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64 \
     PATH="/usr/lib/jvm/java-17-openjdk-amd64/bin:$PATH" bash -e -c "$steps" 2>&1) | sed 's/\x1b\[[0-9;]*m//g'  # Maven's colours
}

check "the README has the project's steps and the other two ways" \
  "$([ -n "$project" ] && [ -n "$(way 'A first build')" ] && [ -n "$(way 'The artifact installed')" ]; echo $?)"

out=$(run offline-file "$(grep '^mvn ' <<<"$project" | head -n 1)")
check "offline with file: repositories: the program lists the cameras" "$([ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ]; echo $?)"
[ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ] || echo "$out" | tail -n 20

out=$(run first-online "$(way 'A first build')")
check "a first build without -o, then -o: the program lists the cameras" "$([ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ]; echo $?)"
[ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ] || echo "$out" | tail -n 20

out=$(run installed "$(way 'The artifact installed')")
check "the artifact installed, then built: the program lists the cameras" "$([ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ]; echo $?)"
[ "$(tail -n 1 <<<"$out")" = "6 camera(s)" ] || echo "$out" | tail -n 20

# What the README says of a plain first mvn -o.
out=$(run plain-offline "mvn -s debian-settings.xml -o -q package")
check "a plain first mvn -o fails as the README says" "$(grep -q 'Cannot access [a-z]* (file://.*) in offline mode' <<<"$out"; echo $?)"

report
