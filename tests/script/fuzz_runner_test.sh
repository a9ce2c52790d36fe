#!/usr/bin/env bash
# The fuzz runner of ./kx on stand-in targets: a target's failure is counted and shown, a missing
# target stops the run, and ./kx test bounds the inputs while ./kx fuzz bounds the time.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

# A tree with ./kx and stand-in fuzz targets that note their arguments and exit as told.
tree="$WORK/tree"
mkdir -p "$tree/build/fuzz/bin" "$tree/tests/fuzz/seeds/good" "$tree/tests/fuzz/seeds/bad"
cp "$SOURCE/kx" "$tree/"
for name in good bad; do
  rc=0; [ "$name" = bad ] && rc=1
  printf '#!/bin/sh\necho "$@" >"%s/args-%s"\necho "==1==ERROR: AddressSanitizer: stand-in report"\nexit %s\n' \
    "$WORK" "$name" "$rc" >"$tree/build/fuzz/bin/fuzz_$name"
  chmod +x "$tree/build/fuzz/bin/fuzz_$name"
done

run() {  # run MODE [SECONDS]: the runner over both stand-ins, its output in $WORK/out
  (cd "$tree" && source ./kx && FUZZ_TARGETS=(good:123 bad:45) && run_fuzz_targets "$@" &&
    echo "totals $PASSED $FAILED") >"$WORK/out" 2>&1
}

run test
check "a failing target is counted" "$(grep -q '^totals 1 1$' "$WORK/out"; echo $?)"
check "its report is shown" "$(grep -q 'stand-in report' "$WORK/out"; echo $?)"
check "./kx test bounds the inputs" "$(grep -q -- '-runs=123 -seed=1' "$WORK/args-good"; echo $?)"
check "./kx test starts from a fresh corpus and the seeds" \
  "$(grep -q "test-corpus/good $tree/tests/fuzz/seeds/good" "$WORK/args-good"; echo $?)"

run fuzz 7
check "./kx fuzz bounds the time" "$(grep -q -- '-max_total_time=7' "$WORK/args-good"; echo $?)"
check "./kx fuzz keeps its corpus" "$(grep -q "build/fuzz/corpus/good" "$WORK/args-good"; echo $?)"

rm "$tree/build/fuzz/bin/fuzz_bad"
run test
check "a missing target stops the run" "$(! grep -q '^totals' "$WORK/out"; echo $?)"
check "a missing target is named" "$(grep -q 'no fuzz target .*fuzz_bad' "$WORK/out"; echo $?)"

(cd "$tree" && ./kx fuzz soon) >"$WORK/out" 2>&1
check "./kx fuzz refuses a duration that is no number" "$([ $? -eq 2 ] && grep -q usage "$WORK/out"; echo $?)"

report
