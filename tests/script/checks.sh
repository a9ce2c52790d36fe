# What the script tests share; sourced, with the calling script's path in $0.
# SOURCE is the tree under test, WORK a scratch folder removed at exit; check counts each result,
# and report prints the "N passed, M failed" last line and answers for the run.
set -uo pipefail
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "ok      $1"; else failed=$((failed + 1)); echo "FAILED  $1"; fi
}

report() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
