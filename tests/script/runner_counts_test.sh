#!/usr/bin/env bash
# The suite runners of ./kx on stand-in programs: each run answers its own "passed failed" counts
# from what it is given alone, and a target's two runs add up into the totals of ./kx test.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

# A tree with ./kx and a build tree for x86_64 whose test programs are stand-ins.
tree="$WORK/tree"
dir="$tree/build/x86_64"
mkdir -p "$dir/bin" "$dir/lib" "$dir/java/tests" "$WORK/jdk/bin"
cp "$SOURCE/kx" "$tree/"
touch "$dir/lib/KxCameraControlWrapper.jar"

# The contract test program: 7 tests with 2 failures outside Aravis's suites, 3 passing in them.
cat >"$dir/bin/contract_tests" <<'EOF'
#!/bin/sh
for a; do
  case "$a" in --gtest_output=json:*) json="${a#--gtest_output=json:}" ;; --gtest_filter=*) filter="${a#--gtest_filter=}" ;; esac
done
case "$filter" in
  -*) echo '{"tests": 7, "failures": 2}' >"$json"; exit 1 ;;
  *) echo '{"tests": 3, "failures": 0}' >"$json" ;;
esac
EOF
# The JVM: notes its arguments, and the console launcher's summary of 5 passed and 1 failed, or
# of 4 passed for the Aravis tag when KX_ARAVIS=gige,only came through the runner's prefix.
cat >"$WORK/jdk/bin/java" <<EOF
#!/bin/sh
echo "\$@" >>"$WORK/java-args"
case "\$*" in
  *--include-tag*) [ "\$KX_ARAVIS" = gige,only ] || exit 3; echo '[         4 tests successful      ]'; echo '[         0 tests failed          ]' ;;
  *) echo '[         5 tests successful      ]'; echo '[         1 tests failed          ]'; exit 1 ;;
esac
EOF
chmod +x "$dir/bin/contract_tests" "$WORK/jdk/bin/java"

# Each runner in a shell of its own, beside variables of the caller's that it must not read.
# shellcheck disable=SC2034
runner() { (cd "$tree" && source ./kx && jdk=/nowhere dir=/nowhere t=nowhere P=100 F=100 && "$@") 2>/dev/null; }

got=$(runner gtest_run "$WORK/one.json" "$WORK/one.log" "$dir/bin/contract_tests" --gtest_filter='-Aravis*')
check "a contract run answers its passed and failed tests" "$([ "$got" = "5 2" ]; echo $?)"
got=$(runner gtest_run "$WORK/two.json" "$WORK/two.log" false)
check "a contract program that exits non-zero without a result counts as a failure" "$([ "$got" = "0 1" ]; echo $?)"

got=$(runner junit_run "$WORK/jdk" "$dir" x86_64 "$WORK/junit.log" -- --exclude-tag aravis)
check "a JUnit run answers its passed and failed tests" "$([ "$got" = "5 1" ]; echo $?)"
check "it runs the JDK it is given" "$([ -s "$WORK/java-args" ]; echo $?)"
check "with the build tree it is given" "$(grep -q -- "-Djava.library.path=$dir/lib " "$WORK/java-args"; echo $?)"
check "and its target's distribution folder" \
  "$(grep -q -- "-Dkx.dist.dir=$tree/build/dist/x86_64 " "$WORK/java-args"; echo $?)"
check "the launcher's arguments follow" "$(grep -q -- '--exclude-tag aravis$' "$WORK/java-args"; echo $?)"
check "nothing of the caller's is read" "$(! grep -q nowhere "$WORK/java-args"; echo $?)"
got=$(runner junit_run "$WORK/jdk" "$dir" x86_64 "$WORK/junit.log" env KX_ARAVIS=gige,only -- --include-tag aravis)
check "a prefix runs the JVM" "$([ "$got" = "4 0" ]; echo $?)"

# A target's two runs of each suite, added up into the totals.
totals=$(cd "$tree" && source ./kx && run_contract_tests x86_64 2>/dev/null && echo "$PASSED $FAILED")
check "the contract tests' two runs add up" "$([ "$totals" = "8 2" ]; echo $?)"
# shellcheck disable=SC2034  # the JDK that ./kx takes for x86_64
totals=$(cd "$tree" && source ./kx && JDK_AMD64="$WORK/jdk" && PASSED=1 && FAILED=1 &&
  run_junit x86_64 2>/dev/null && echo "$PASSED $FAILED")
check "the end-to-end tests' two runs add up to what was there" "$([ "$totals" = "10 2" ]; echo $?)"

report
