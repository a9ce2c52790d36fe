#!/usr/bin/env bash
# The runners of ./kx fail a run whose JVM printed a JNI warning or reported a signal handler of
# its own replaced, even when every test passed; other output does not count.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

log="$WORK/jvm.log"
printf '%s\n' 'ordinary output' 'Warning: SIGPIPE handler modified!' \
  '  *** Handler was modified!' 'WARNING in native method: JNI call made with exception pending' \
  'a line that mentions a modified file' >"$log"
count=$(source "$SOURCE/kx" && count_jni_warnings "$log")
check "a replaced handler and a JNI warning are counted, nothing else" "$([ "$count" = 3 ]; echo $?)"

# A stand-in test program whose every test passed and whose JVM reported a replaced handler.
program="$WORK/program"
printf '#!/bin/sh\necho "Warning: SIGPIPE handler modified!"\nfor a; do case "$a" in --gtest_output=json:*) echo %s >"${a#--gtest_output=json:}";; esac; done\n' \
  "'{\"tests\": 4, \"failures\": 0}'" >"$program"
chmod +x "$program"
totals=$(source "$SOURCE/kx" && gtest_run "$WORK/out.json" "$WORK/out.log" "$program" 2>/dev/null)
check "a contract run with a replaced handler fails" "$([ "$totals" = "4 1" ]; echo $?)"

report
