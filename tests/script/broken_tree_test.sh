#!/usr/bin/env bash
# ./kx on deliberately broken copies of the tree: every failed step must end it with a non-zero
# exit and show its error, and a test run must never report success from stale binaries.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

# A copy of the tree as it stands (tracked and new files, without build output).
fresh_copy() {
  local dest="$WORK/$1"
  mkdir -p "$dest"
  (cd "$SOURCE" && git ls-files -z -c -o --exclude-standard | xargs -0 cp --parents -t "$dest" 2>/dev/null)
  echo "$dest"
}

# Runs ./kx in a copy for one target with the CI's parallelism; stdout+stderr into $1/out.
kx_in() {
  local tree="$1"; shift
  (cd "$tree" && KX_TARGETS=x86_64 KX_JOBS=2 ./kx "$@") >"$tree/out" 2>&1
}

expect_failure() {  # expect_failure NAME TREE PATTERN-OF-ERROR COMMAND...
  local name="$1" tree="$2" pattern="$3"; shift 3
  kx_in "$tree" "$@"
  local rc=$?
  check "$name: ./kx $* exits non-zero" "$([ "$rc" -ne 0 ]; echo $?)"
  check "$name: ./kx $* shows the error" "$(grep -q -- "$pattern" "$tree/out"; echo $?)"
  check "$name: ./kx $* reports no success" "$(! tail -n 1 "$tree/out" | grep -q ' 0 failed$'; echo $?)"
}

tree=$(fresh_copy configure)
echo 'message(FATAL_ERROR "deliberately broken configuration")' >>"$tree/CMakeLists.txt"
expect_failure "broken configuration" "$tree" "deliberately broken configuration" build
check "broken configuration: the next run configures again" "$([ ! -f "$tree/build/x86_64/CMakeCache.txt" ]; echo $?)"

tree=$(fresh_copy cxx)
echo 'int broken(' >>"$tree/src/core/lists.cpp"
expect_failure "C++ that does not compile" "$tree" "lists.cpp" build
expect_failure "C++ that does not compile" "$tree" "lists.cpp" test

tree=$(fresh_copy java)
echo 'class Broken {' >>"$tree/java/src/main/java/KxCameraControlWrapper/CameraControlException.java"
expect_failure "Java that does not compile" "$tree" "CameraControlException.java" build

# A test program that is not there: the suite runners stop ./kx instead of counting nothing.
tree=$(fresh_copy missing)
mkdir -p "$tree/build/x86_64/bin" "$tree/build/x86_64/lib"
(cd "$tree" && source ./kx && run_contract_tests x86_64) >"$tree/out" 2>&1
check "missing contract test program: exits non-zero" "$([ $? -ne 0 ]; echo $?)"
check "missing contract test program: says so" "$(grep -q 'no test program' "$tree/out"; echo $?)"
(cd "$tree" && source ./kx && run_junit x86_64) >"$tree/out" 2>&1
check "missing jar: exits non-zero" "$([ $? -ne 0 ]; echo $?)"
check "missing jar: says so" "$(grep -q 'missing .*KxCameraControlWrapper.jar' "$tree/out"; echo $?)"

report
