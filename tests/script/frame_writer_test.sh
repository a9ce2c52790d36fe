#!/usr/bin/env bash
# The frame writer generator on the real frame table and on copies with one row changed: the Java
# writer stores the library's values in the rows' order, a row moved moves its store, a row
# retyped fails the Java build, and a row the generator cannot read stops it.
# Prints "N passed, M failed" as its last line.
source "$(dirname "$0")/checks.sh"

JDK=/usr/lib/jvm/java-17-openjdk-amd64
GENERATOR="$SOURCE/cmake/generate_frame_writer.py"
TABLE="$SOURCE/src/acquisition/frame_record.def"
WRITER=KxCameraControlWrapper/ImageDelivery.java

# generate NAME TABLE-FILE: the generator's output in $WORK/NAME/out and status in $WORK/NAME/rc.
generate() {
  mkdir -p "$WORK/$1"
  python3 "$GENERATOR" "$2" "$WORK/$1/java" >"$WORK/$1/out" 2>&1
  echo $? >"$WORK/$1/rc"
}

# compiles the Java API with a case's writer, as the build does; javac's output in .../javac.out.
compile() {
  find "$SOURCE/java/src/main/java" -name '*.java' -print0 |
    xargs -0 "$JDK/bin/javac" -encoding UTF-8 -d "$WORK/$1/classes" "$WORK/$1/java/$WRITER" \
      >"$WORK/$1/javac.out" 2>&1
}

# The lines of one method of a case's writer, from its declaration to its closing brace.
method() {  # method CASE NAME
  awk -v m="static void $2(" 'index($0, m) { on = 1 } on { print } on && /^    }$/ { exit }' "$WORK/$1/java/$WRITER"
}

# The index of the carrier the writer stores into a field, e.g. 0 for "info.width = (short) v[0];".
carrier() {  # carrier CASE FIELD
  method "$1" fill | sed -n "s/^ *info\.$2 = .*v\[\([0-9]*\)\].*/\1/p"
}

# "index field" of each store of a method, and of each read of the reader.
stores() { method "$1" "$2" | sed -n 's/^ *info\.\([A-Za-z]*\) = .*v\[\([0-9]*\)\].*/\2 \1/p'; }
reads() { method "$1" carriersOf | sed -n 's/^ *v\[\([0-9]*\)\] = .*info\.\([A-Za-z]*\).*/\1 \2/p'; }

generate real "$TABLE"
check "the real table: generated" "$(cat "$WORK/real/rc")"
compile real
check "the real table: the Java API compiles with its writer" "$?"
check "the real table: width takes the first value" "$([ "$(carrier real width)" = 0 ]; echo $?)"
check "the real table: the pixel type takes no value" \
  "$(grep -q 'info.pixelType = pixelType;' "$WORK/real/java/$WRITER"; echo $?)"
check "the real table: the callback's writer writes no chunk count" \
  "$(! method real fill | grep -q 'info.UnparsedChunkNum'; echo $?)"
check "the real table: the fetch's writer writes the chunk count it is given" \
  "$(method real fillWithChunkCount | grep -q 'info.UnparsedChunkNum = chunkCount;'; echo $?)"
check "the real table: the fetch's writer stores every value where the callback's does" \
  "$([ "$(stores real fill | wc -l)" = 27 ] && [ "$(stores real fill)" = "$(stores real fillWithChunkCount)" ]; echo $?)"
check "the real table: the reader reads every field from the value the writers store it from" \
  "$([ "$(stores real fill)" = "$(reads real)" ]; echo $?)"
check "the real table: ExtendHeight takes the 27th value" "$([ "$(carrier real ExtendHeight)" = 26 ]; echo $?)"

# height moved below frameLen: the writer follows, so the library's order and Java's stay one.
moved="$WORK/moved.def"
grep -v 'KX_FRAME_FIELD(height,' "$TABLE" | sed 's/^KX_FRAME_FIELD(frameLen, "I", Bits)$/&\nKX_FRAME_FIELD(height, "S", Bits)/' >"$moved"
generate moved "$moved"
check "a row moved: generated" "$(cat "$WORK/moved/rc")"
check "a row moved: frameNum takes the value after width" "$([ "$(carrier moved frameNum)" = 1 ]; echo $?)"
check "a row moved: height takes the value after frameLen" \
  "$([ "$(carrier moved height)" = "$(($(carrier moved frameLen) + 1))" ]; echo $?)"

# A row whose type is not the Java field's: Java's assignment would widen it silently.
retyped="$WORK/retyped.def"
sed 's/^KX_FRAME_FIELD(width, "S", Bits)$/KX_FRAME_FIELD(width, "I", Bits)/' "$TABLE" >"$retyped"
check "a row retyped: the copy differs" "$(! cmp -s "$TABLE" "$retyped"; echo $?)"
generate retyped "$retyped"
compile retyped
check "a row retyped: the Java build fails" "$(($? == 0))"
check "a row retyped: javac names the field" "$(grep -q 'short cannot be converted to Integer' "$WORK/retyped/javac.out"; echo $?)"

# A row the generator cannot read.
broken="$WORK/broken.def"
{ cat "$TABLE"; echo 'KX_FRAME_FIELD(extra, "Q", Bits)'; } >"$broken"
generate broken "$broken"
check "an unreadable row: the generator stops" "$([ "$(cat "$WORK/broken/rc")" -ne 0 ]; echo $?)"
check "an unreadable row: it names the line" "$(grep -q 'broken.def:[0-9]*: a number row' "$WORK/broken/out"; echo $?)"
check "an unreadable row: it writes no writer" "$([ ! -e "$WORK/broken/java/$WRITER" ]; echo $?)"

report
