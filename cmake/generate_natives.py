#!/usr/bin/env python3
"""Generates the JNI exports of libKxCameraControlWrapper.so from src/natives.table and the Java API.

The Java API's compiled classes say what each native method is: javap reads its name, modifiers
and descriptor from KxCameraControl.class. The table adds only what Java cannot say: the routine
that serves each native, the long-name mark, and the mark of an export kept for a method that our
API implements in Java. For each line the generator writes the exported function (its JNI name
mangled here, and nowhere else) that hands its arguments to the routine, the routine's declaration
with the C types of Java's own declaration, and the list of exported names for the link test. A
native without a line, a line without a native, or a line that does not parse stops the build.

usage: generate_natives.py TABLE JAVAP API_CLASSES_DIR OUT_DIR
"""
import os
import re
import subprocess
import sys

PACKAGE = "KxCameraControlWrapper"
API_CLASS = PACKAGE + "/KxCameraControl"

PRIMITIVES = {  # descriptor: (Java type, C type, C array type)
    "V": ("void", "void", None), "Z": ("boolean", "jboolean", "jbooleanArray"),
    "B": ("byte", "jbyte", "jbyteArray"), "C": ("char", "jchar", "jcharArray"),
    "S": ("short", "jshort", "jshortArray"), "I": ("int", "jint", "jintArray"),
    "J": ("long", "jlong", "jlongArray"), "F": ("float", "jfloat", "jfloatArray"),
    "D": ("double", "jdouble", "jdoubleArray"),
}
MODIFIERS = {"public", "protected", "private", "static", "final", "native", "synchronized", "abstract",
             "strictfp", "default"}


class TableError(Exception):
    pass


def split_descriptor(descriptor):
    """The argument descriptors and the return descriptor of a method descriptor."""
    m = re.match(r"^\((.*)\)(.+)$", descriptor)
    if not m:
        raise TableError("unreadable descriptor '%s'" % descriptor)
    args, rest = [], m.group(1)
    for t in re.findall(r"\[*(?:[ZBCSIJFD]|L[^;]+;)", rest):
        args.append(t)
    if "".join(args) != rest:
        raise TableError("unreadable descriptor '%s'" % descriptor)
    return args, m.group(2)


def simple_name(d):
    """A type descriptor as the table writes it: Java's simple name, e.g. int[], String, Handle."""
    if d.startswith("["):
        return simple_name(d[1:]) + "[]"
    if d in PRIMITIVES:
        return PRIMITIVES[d][0]
    return re.split(r"[/$]", d[1:-1])[-1]


def c_type(d):
    if d.startswith("["):
        return PRIMITIVES.get(d[1:], (None, None, "jobjectArray"))[2]
    if d in PRIMITIVES:
        return PRIMITIVES[d][1]
    return {"Ljava/lang/String;": "jstring"}.get(d, "jobject")


class Method:
    def __init__(self, name, modifiers, descriptor):
        self.name, self.modifiers, self.descriptor = name, modifiers, descriptor
        self.args, self.returns = split_descriptor(descriptor)
        self.native = "native" in modifiers
        self.static = "static" in modifiers

    def java(self):
        return "%s(%s)" % (self.name, ", ".join(simple_name(a) for a in self.args))


def read_methods(javap, classes_dir):
    """The methods KxCameraControl declares, as its class file gives them."""
    command = [javap, "-s", "-p", "-cp", classes_dir, API_CLASS.replace("/", ".")]
    try:
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise TableError("cannot read %s.class under %s: %s" % (API_CLASS, classes_dir, e))
    methods, pending = [], None
    for line in out.splitlines():
        text = line.strip()
        if "(" in text and text.endswith(";") and not text.startswith("descriptor:"):
            head = text[:text.index("(")].split()
            modifiers = set()
            for word in head:
                if word not in MODIFIERS:
                    break
                modifiers.add(word)
            pending = (head[-1].split(".")[-1], modifiers)
            continue
        d = re.match(r"^\s+descriptor:\s+(\(\S*)$", line)
        if d and pending:
            methods.append(Method(pending[0], pending[1], d.group(1)))
        pending = None
    if not methods:
        raise TableError("javap found no methods in %s under %s" % (API_CLASS, classes_dir))
    return methods


def api_classes(classes_dir):
    """The JNI names of the named classes the package's folder holds (anonymous ones left out)."""
    folder = os.path.join(classes_dir, PACKAGE)
    names = sorted(f[:-6] for f in os.listdir(folder) if f.endswith(".class"))
    return [PACKAGE + "/" + n for n in names if not re.search(r"\$\d", n)]


def escape(text):
    """JNI's escaping of a name or descriptor in a native method's symbol."""
    out = []
    for ch in text:
        if ch == "_":
            out.append("_1")
        elif ch == ";":
            out.append("_2")
        elif ch == "[":
            out.append("_3")
        elif ch == "/":
            out.append("_")
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            out.append("_0%04x" % ord(ch))
    return "".join(out)


LINE = re.compile(r"^([\w$]+)\s*(?:\(([^)]*)\))?\s+(\w+)((?:\s+(?:long|kept))*)\s*$")


def read_table(path):
    lines = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = LINE.match(line)
            if not m:
                raise TableError("%s:%d: expected 'JavaName[(argument types)] Routine [long] [kept]'" % (path, number))
            name, args, routine, marks = m.groups()
            types = None if args is None else [a.strip() for a in args.split(",") if a.strip()]
            lines.append({"name": name, "types": types, "routine": routine, "long": "long" in marks.split(),
                          "kept": "kept" in marks.split(), "where": "%s:%d" % (path, number)})
    return lines


def resolve(line, methods):
    """The Java method a line serves: a native one, or for a kept line one Java implements."""
    named = [m for m in methods if m.name == line["name"]]
    candidates = [m for m in named if m.native != line["kept"]]
    if not candidates:
        if line["kept"] and named:
            raise TableError("%s: %s is native in KxCameraControl; 'kept' marks an export of a method Java "
                             "implements" % (line["where"], named[0].java()))
        if named:
            raise TableError("%s: %s is not native in KxCameraControl; mark the line 'kept' if its export "
                             "stays on purpose" % (line["where"], named[0].java()))
        raise TableError("%s: KxCameraControl declares no method %s" % (line["where"], line["name"]))
    declared = ", ".join(m.java() for m in candidates)
    if line["types"] is None:
        if len(candidates) > 1:
            raise TableError("%s: %s is overloaded (%s); name the argument types of the one this line serves"
                             % (line["where"], line["name"], declared))
        return candidates[0]
    if len(named) == 1:  # a kept overload stands among natives of its name
        raise TableError("%s: %s is not overloaded; drop the argument types, Java's declaration gives them"
                         % (line["where"], line["name"]))
    for m in candidates:
        if [simple_name(a) for a in m.args] == line["types"]:
            return m
    raise TableError("%s: KxCameraControl declares no %s(%s); it declares %s"
                     % (line["where"], line["name"], ", ".join(line["types"]), declared))


def bind(lines, methods):
    bound, served = [], {}
    for line in lines:
        m = resolve(line, methods)
        if id(m) in served:
            raise TableError("%s: %s is served by %s already" % (line["where"], m.java(), served[id(m)]))
        served[id(m)] = line["where"]
        bound.append((line, m))
    for m in methods:
        if m.native and id(m) not in served:
            raise TableError("native method %s of KxCameraControl has no line in the table" % m.java())
    return bound


def symbol(line, method, overloaded):
    short = "Java_" + escape(API_CLASS) + "_" + escape(method.name)
    if line["long"] or overloaded:
        return short + "__" + escape("".join(method.args))
    return short


def generate(bound, classes, out_dir):
    counts = {}
    for line, _ in bound:
        counts[line["name"]] = counts.get(line["name"], 0) + 1
    seen_routines = {}
    declarations, exports, names, kept = [], [], [], []
    for line, method in bound:
        sym = symbol(line, method, counts[line["name"]] > 1)
        ret = c_type(method.returns)
        receiver = "jclass cls" if method.static else "jobject self"
        params = ["JNIEnv* env", receiver] + ["%s a%d" % (c_type(a), i) for i, a in enumerate(method.args)]
        args = ["env", receiver.split()[1]] + ["a%d" % i for i in range(len(method.args))]
        signature = "%s %s(%s)" % (ret, line["routine"], ", ".join(params))
        previous = seen_routines.get(line["routine"])
        if previous is not None and previous != signature:
            raise TableError("%s: routine %s serves two different signatures" % (line["where"], line["routine"]))
        if previous is None:
            declarations.append("%s;  // %s" % (signature, method.java()))
        seen_routines[line["routine"]] = signature
        call = "kx::natives::%s(%s)" % (line["routine"], ", ".join(args))
        body = ("%s;" % call) if ret == "void" else ("return %s;" % call)
        exports.append("JNIEXPORT %s JNICALL %s(%s) { %s }" % (ret, sym, ", ".join(params), body))
        names.append(sym)
        if line["kept"]:
            kept.append(sym)

    os.makedirs(out_dir, exist_ok=True)
    header = ["// Generated from src/natives.table and KxCameraControl.class: the routines that serve the",
              "// native methods, with the C types of Java's declarations.",
              "#pragma once", "", "#include <jni.h>", "", "namespace kx::natives {", ""]
    header += declarations + ["", "}  // namespace kx::natives", ""]
    source = ["// Generated from src/natives.table: the exported native methods of " + API_CLASS + ".",
              '#include "natives.h"', "", 'extern "C" {', ""]
    source += exports + ["", '}  // extern "C"', ""]
    write_if_changed(os.path.join(out_dir, "natives.h"), "\n".join(header))
    write_if_changed(os.path.join(out_dir, "natives_exports.cpp"), "\n".join(source))
    write_if_changed(os.path.join(out_dir, "natives.txt"), "".join(n + "\n" for n in names))
    write_if_changed(os.path.join(out_dir, "natives_kept.txt"), "".join(n + "\n" for n in kept))
    listing = ["// Generated from the Java API's class files: the classes whose identifiers the library keeps.",
               "#pragma once", "", "namespace kx::ids {", "", "constexpr const char* kJavaApiClasses[] = {"]
    listing += ['    "%s",' % name for name in classes]
    listing += ["};", "", "}  // namespace kx::ids", ""]
    write_if_changed(os.path.join(out_dir, "java_classes.h"), "\n".join(listing))


def write_if_changed(path, text):
    # An unchanged file keeps its time stamp, so a table edit rebuilds only what it changes.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    table, javap, classes_dir, out_dir = argv[1:]
    try:
        bound = bind(read_table(table), read_methods(javap, classes_dir))
        generate(bound, api_classes(classes_dir), out_dir)
    except TableError as e:
        sys.stderr.write("natives table: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
