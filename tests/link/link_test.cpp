// Every native method of KxCameraControl links, and every Java_ symbol the product exports is
// the short or long JNI name of a declared native method, or an export the natives table keeps
// for a method that our API implements in Java.
#include <elf.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/jvm.h"

namespace {

// The defined, global symbols of a shared object's dynamic symbol table (32- or 64-bit ELF).
template <typename Ehdr, typename Shdr, typename Sym, unsigned char (*Bind)(unsigned char)>
std::vector<std::string> DynamicSymbols(const std::string& bytes) {
    // Needs a complete file of the ELF class that the template types describe: all offsets count
    // from the start of `bytes` and are followed as they stand.
    std::vector<std::string> out;
    auto* eh = reinterpret_cast<const Ehdr*>(bytes.data());
    auto* sections = reinterpret_cast<const Shdr*>(bytes.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // In a symbol table's header, sh_link is the index of the section that holds its names.
        const Shdr& strtab = sections[sections[i].sh_link];
        auto* syms = reinterpret_cast<const Sym*>(bytes.data() + sections[i].sh_offset);
        size_t count = sections[i].sh_size / sizeof(Sym);
        for (size_t k = 0; k < count; ++k) {
            // An undefined symbol is an import. Local and weak symbols are dropped too, so the
            // tests below judge strong global definitions only.
            if (syms[k].st_shndx == SHN_UNDEF || Bind(syms[k].st_info) != STB_GLOBAL) continue;
            // st_name is an offset into the string table, where the name ends at its zero byte.
            out.emplace_back(bytes.data() + strtab.sh_offset + syms[k].st_name);
        }
    }
    return out;
}

// The ELF macros cannot be template arguments, so each is wrapped in a function.
unsigned char Bind32(unsigned char info) { return ELF32_ST_BIND(info); }
unsigned char Bind64(unsigned char info) { return ELF64_ST_BIND(info); }

std::vector<std::string> ExportedSymbols(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that is missing, too short or not ELF gives an empty list. The size test comes first
    // because the class byte is read next.
    if (bytes.size() < EI_NIDENT || bytes.compare(0, 4, ELFMAG) != 0) return {};
    if (bytes[EI_CLASS] == ELFCLASS32) return DynamicSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Bind32>(bytes);
    return DynamicSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Bind64>(bytes);
}

// The Java_ lines of a list of names, one symbol a line.
std::set<std::string> NamesIn(const char* path) {
    std::ifstream list(path);
    // A list that cannot be opened fails the test here, yet the function still returns an empty
    // set; ASSERT is not possible in a function with a return value.
    EXPECT_TRUE(list.good()) << path;
    std::set<std::string> names;
    // The whole line becomes the name, so a trailing blank would keep it from matching.
    for (std::string line; std::getline(list, line);)
        if (line.rfind("Java_", 0) == 0) names.insert(line);
    return names;
}

// The exported Java_ names that break the rule: each export is the name of a native that Java
// declares, or an export the table keeps for a method our API implements in Java, and each kept
// name is exported.
using Names = std::set<std::string>;
std::vector<std::string> Unexplained(const Names& exported, const Names& declared, const Names& kept) {
    std::vector<std::string> out;
    for (const std::string& s : exported)
        if (declared.count(s) + kept.count(s) != 1) out.push_back(s);
    for (const std::string& s : kept)
        if (!exported.count(s)) out.push_back(s);
    return out;
}

TEST(LinkRule, AnExportIsDeclaredNativeOrKept) {
    struct Case {
        const char* what;
        Names exported, declared, kept;
        std::vector<std::string> unexplained;
    } cases[] = {
        {"declared natives", {"Java_a", "Java_b"}, {"Java_a", "Java_b", "Java_b__I"}, {}, {}},
        {"a kept export", {"Java_a", "Java_k"}, {"Java_a"}, {"Java_k"}, {}},
        {"an export neither declared nor kept", {"Java_a", "Java_x"}, {"Java_a"}, {}, {"Java_x"}},
        {"a kept mark on a declared native", {"Java_a"}, {"Java_a"}, {"Java_a"}, {"Java_a"}},
        {"a kept name not exported", {"Java_a"}, {"Java_a"}, {"Java_k"}, {"Java_k"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unexplained(c.exported, c.declared, c.kept), c.unexplained) << c.what;
}

class Link : public kxtest::JniTest {
protected:
    std::vector<std::string> Strings(jobjectArray a) {
        std::vector<std::string> out;
        for (jsize i = 0; i < env->GetArrayLength(a); ++i)
            out.push_back(Utf(static_cast<jstring>(env->GetObjectArrayElement(a, i))));
        return out;
    }
    // Calls a static fixture method that takes the API class and answers with an array of strings.
    jobjectArray CallFixture(const char* method) {
        jclass fixture = FindClass("KxFixtures/NativeNames");
        jmethodID id = env->GetStaticMethodID(fixture, method, "(Ljava/lang/Class;)[Ljava/lang/String;");
        auto names = static_cast<jobjectArray>(env->CallStaticObjectMethod(fixture, id, FindClass(kxtest::kApiClass)));
        EXPECT_FALSE(env->ExceptionCheck());
        return names;
    }
};

TEST_F(Link, EveryNativeMethodLinksAndEveryExportIsDeclared) {
    std::vector<std::string> unlinked = Strings(CallFixture("unlinked"));
    EXPECT_TRUE(unlinked.empty()) << "first unlinked: " << (unlinked.empty() ? "" : unlinked[0]);

    std::set<std::string> declared;
    std::vector<std::string> pairs = Strings(CallFixture("names"));
    std::set<std::string> exported;
    for (const std::string& s : ExportedSymbols(KX_WRAPPER_PATH))
        if (s.rfind("Java_", 0) == 0) exported.insert(s);
    ASSERT_FALSE(pairs.empty());
    for (const std::string& pair : pairs) {
        std::istringstream words(pair);
        std::string shortName, longName;
        words >> shortName >> longName;
        declared.insert(shortName);
        declared.insert(longName);
        EXPECT_TRUE(exported.count(shortName) + exported.count(longName) == 1)
            << "exactly one of " << shortName << " / " << longName << " must be exported";
    }
    std::vector<std::string> wrong = Unexplained(exported, declared, NamesIn(KX_KEPT_EXPORTS));
    EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? "" : wrong[0])
                               << " is neither the export of a Java native nor a kept export";
}

std::set<std::string> ExportedJavaSymbols() {
    std::set<std::string> exported;
    for (const std::string& s : ExportedSymbols(KX_WRAPPER_PATH))
        if (s.rfind("Java_", 0) == 0) exported.insert(s);
    return exported;
}

// Each export carries the exact name the binding's users link against: short, or long where
// the list says so.
TEST(LinkSymbols, EveryExportIsOnTheListOfNames) {
    std::set<std::string> names = NamesIn(KX_EXPORT_LIST);
    EXPECT_EQ(names.size(), 174u);
    for (const std::string& s : ExportedJavaSymbols()) EXPECT_TRUE(names.count(s)) << s << " is not a name of the binding";
}

// What the natives table generated is exactly what the library exports, and every generated
// name is on the list.
TEST(LinkSymbols, TheGeneratedExportsAreTheExportedOnes) {
    std::set<std::string> generated = NamesIn(KX_GENERATED_EXPORTS);
    std::set<std::string> names = NamesIn(KX_EXPORT_LIST);
    ASSERT_FALSE(generated.empty());
    // Set equality works both ways: it fails for a generated name that is not exported and for an
    // export that was not generated.
    EXPECT_EQ(generated, ExportedJavaSymbols());
    for (const std::string& s : generated) EXPECT_TRUE(names.count(s)) << s << " is not a name of the binding";
}

TEST(LinkSymbols, OnlyJniEntryPointsAreExported) {
    for (const std::string& s : ExportedSymbols(KX_WRAPPER_PATH)) {
        // Stricter than the Java_ prefix used above: the class must be KxCameraControl in its own
        // package.
        bool jni = s.rfind("Java_KxCameraControlWrapper_KxCameraControl_", 0) == 0 || s == "JNI_OnLoad" ||
                   s == "JNI_OnUnload";
        bool runtime = s.rfind("_", 0) == 0;  // _init, _fini and the like
        // The soak program looks this function up by name with dlsym, so it has to stay exported.
        bool debugCounter = s == "KxWrapperLiveGlobalRefs";
        EXPECT_TRUE(jni || runtime || debugCounter) << "unexpected export " << s;
    }
}

}  // namespace
