#!/usr/bin/env bash
# ./kx build on a small tree of its own: a compiler warning in the tree's own sources fails the
# build and is shown, again on the next run, while a warning located outside the tree and the
# linker's own notes do not count. Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

# A tree with ./kx, a library of its own sources and one source that lies outside it.
tree="$WORK/tree"
mkdir -p "$tree/src" "$WORK/third_party"
cp "$SOURCE/kx" "$tree/"
cat >"$tree/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(warnings C)
add_compile_options(-Wall -Wextra)
add_library(own SHARED src/own.c src/second.c $WORK/third_party/vendor.c)
target_include_directories(own PRIVATE src)
target_link_options(own PRIVATE -Wl,-z,no-such-keyword)  # ld notes that it ignores it
EOF
printf 'int own(void) { return 1; }\n' >"$tree/src/own.c"
printf '#include "shared.h"\nint second(void) { return shared(); }\n' >"$tree/src/second.c"
printf 'static inline int shared(void) { return 2; }\n' >"$tree/src/shared.h"
printf 'int vendor(int unused) { int spare; return 3; }\n' >"$WORK/third_party/vendor.c"

build() { (cd "$tree" && KX_TARGETS=x86_64 KX_JOBS=2 ./kx build) >"$WORK/out" 2>&1; }
shows() { grep -q -- "$1" "$WORK/out"; }

build
rc=$?
check "warnings outside the tree and the linker's notes do not fail the build" "$rc"
[ "$rc" -eq 0 ] || cat "$WORK/out"
check "the build did give such warnings" \
  "$(grep -q 'vendor.c:.*warning' "$tree/build/x86_64.build.log" && grep -q 'ld: warning' "$tree/build/x86_64.build.log"; echo $?)"

printf 'int own(void) { int spare; return 1; }\n' >"$tree/src/own.c"
touch "$WORK/third_party/vendor.c"  # compiled again beside it
build
check "a warning in the tree's own source fails the build" "$([ $? -ne 0 ]; echo $?)"
check "it is shown" "$(shows 'src/own.c:1:[0-9]*: warning: unused variable'; echo $?)"
check "the full output is named" "$(shows 'x86_64.build.log'; echo $?)"
check "the third-party warnings are not shown" "$(! shows 'vendor.c'; echo $?)"
build
check "the next build with nothing changed fails again" "$([ $? -ne 0 ]; echo $?)"
check "and shows the warning again" "$(shows 'src/own.c:1:[0-9]*: warning: unused variable'; echo $?)"

printf 'int own(void) { return 1; }\n' >"$tree/src/own.c"
printf 'static inline int shared(void) { int spare; return 2; }\n' >"$tree/src/shared.h"
build
check "a warning in the tree's own header fails the build" "$([ $? -ne 0 ]; echo $?)"
check "it is shown" "$(shows 'src/shared.h:1:[0-9]*: warning: unused variable'; echo $?)"

printf 'static inline int shared(void) { return 2; }\n' >"$tree/src/shared.h"
build
check "fixed, the tree builds again" $?

# Generated sources are named relative to the build tree: they are the tree's own. A step's
# output is found from its description, or from its command when ./kx runs with KX_VERBOSE.
log="$WORK/build.log"
printf '%s\n' '[1/3] Building CXX object CMakeFiles/x.dir/generated/natives.cpp.o' \
  'generated/natives.cpp:3:1: warning: generated' '[2/3] Building CXX object CMakeFiles/x.dir/gtest.cc.o' \
  '/usr/src/googletest/src/gtest.cc:9:2: warning: third-party' '/usr/bin/ld: warning: a linker note' \
  "$tree/src/x.h:4:2: warning: header" '[3/4] Linking CXX shared library lib/libx.so' \
  "[4/4] /usr/bin/c++ -Wall -o CMakeFiles/x.dir/src/y.cpp.o -c $tree/src/y.cpp" \
  "$tree/src/y.cpp:5:1: warning: verbose" >"$log"
found=$(cd "$tree" && source ./kx && own_warnings "$log")
want=$(printf '%s\n' 'W generated/natives.cpp:3:1: warning: generated' 'O CMakeFiles/x.dir/generated/natives.cpp.o' \
  "W $tree/src/x.h:4:2: warning: header" 'O CMakeFiles/x.dir/gtest.cc.o' \
  "W $tree/src/y.cpp:5:1: warning: verbose" 'O CMakeFiles/x.dir/src/y.cpp.o')
check "generated and own files count, with the steps that gave them; nothing else" "$([ "$found" = "$want" ]; echo $?)"

report
