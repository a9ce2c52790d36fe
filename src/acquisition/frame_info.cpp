// The frame-information record is data: one table of fields, converted by rule in both directions.
#include "acquisition/frame_info.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/enums.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/record_fields.h"
#include "core/status.h"

namespace kx {
namespace {

constexpr const char kChunkSignature[] = KX_JAVA_SIG(KX_JAVA_NESTED("KX_CHUNK_DATA_CONTENT"));

// Bits copies the member's bits unchanged. PixelType is an enum constant in Java and a number in
// C. ChunkCount is written to Java only on request and is not read back.
enum class Rule : uint8_t { Bits, PixelType, ChunkCount };  // frame_record.def tells them

// A row of the record; the decoder's KX_CC_FRAME_SPEC_INFO carries the per-frame values too,
// under names of its own.
struct Field : RecordField<Rule> {
    // Null for a row built by KX_FRAME_FIELD, and CopyFrameSpecInfoToJava skips such a row. The
    // name has to decide this, because offset 0 is also a valid offset.
    const char* valueName;
    size_t valueOffset;
};

// One row has a single width for loading from either record, so members of different sizes must
// stop the build rather than read too many or too few bytes.
template <size_t A, size_t B>
constexpr size_t SameWidth() {
    static_assert(A == B, "a per-frame value has one width in both records");
    return A;
}

// The count goes toward Java only, so a record rebuilt from Java keeps its zeroed count beside its
// null chunk table.
constexpr Way WayOf(Rule rule) { return rule == Rule::ChunkCount ? Way::ToJava : Way::Both; }

// The member's own spelling becomes the Java field name, so renaming the member on one side only
// breaks the lookup at run time.
#define KX_FRAME_FIELD(m, signature, rule) \
    Field{{#m, signature, KX_MEMBER(KX_FRAME_OUT_INFO, m), Rule::rule, WayOf(Rule::rule)}, nullptr, 0},
#define KX_FRAME_VALUE(m, v, signature)                                                                   \
    Field{{#m, signature, offsetof(KX_FRAME_OUT_INFO, m),                                                  \
           SameWidth<sizeof(KX_FRAME_OUT_INFO::m), sizeof(KX_CC_FRAME_SPEC_INFO::v)>(), Rule::Bits}, #v, \
          offsetof(KX_CC_FRAME_SPEC_INFO, v)},
// Row order matters: the carriers follow it, and a row's index here is also its index in
// kFrameTable. Moving a row moves its carrier, so the Java writer must change with it.
constexpr Field kFields[] = {
#include "acquisition/frame_record.def"
};
#undef KX_FRAME_FIELD
#undef KX_FRAME_VALUE

const FieldTable kFrameTable(java::kFrameOutInfo, kFields);

constexpr size_t CountBits() {
    size_t n = 0;
    for (const Field& f : kFields) n += f.rule == Rule::Bits ? 1 : 0;
    return n;
}
// FrameInfoCarriers writes through a bare pointer with no bound. With one more Bits row and the
// constant still 27, it would write a 28th value past the space its callers count on.
static_assert(CountBits() == kFrameInfoCarriers, "the Java writer takes every numeric field but the chunk count");

// Going through uintptr_t zero-extends a 32-bit reference. No new reference is made, so the one
// passed in must stay alive until the field is set.
uint64_t ReferenceBits(jobject ref) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref));
}

// An enum class that cannot be scanned is treated like a format without a constant: the field
// keeps its value and the other fields are still written.
void SetPixelType(JNIEnv* env, ObjectFields& target, size_t i, jclass cls, uint32_t format) {
    if (cls == nullptr) return;
    // Separates two kinds of null from the table: with true, the format has no constant and the
    // search ends; with false, the table could not answer and the constant is looked up by value
    // below.
    bool answered = false;
    jobject shared = TabledEnumConstant(env, cls, java::kPixelType, "value", "I", format, &answered);
    if (answered) {
        if (shared != nullptr)
            target.SetAt(i, ReferenceBits(shared));
        else if (env->ExceptionCheck())
            env->ExceptionClear();
        return;
    }
    ScopedLocalRef<jobject> constant(env,
                                     EnumConstantByValue(env, cls, java::kPixelType, "value", "I", format));
    // The exception has to go before the caller sets the next field, since JNI allows few calls
    // while one is pending.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return;
    }
    if (constant) target.SetAt(i, ReferenceBits(constant.get()));
}

// Copies `count` payload bytes into the array from index 0. A chunk that claims bytes without a
// payload address is refused like a missing chunk table.
jint CopyPayload(JNIEnv* env, jbyteArray array, const KX_CHUNK_DATA_CONTENT& chunk, jsize count) {
    // Tested before the address, so an empty chunk with a null payload succeeds.
    if (count == 0) return 0;
    if (chunk.pChunkData == nullptr) return ERR_RESOURCE;
    // The array must have room for count bytes, or JNI throws. The callers see to it: one makes an
    // array of the exact length, one compares lengths first and one cuts the count.
    env->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(chunk.pChunkData));
    return 0;
}

// A filled array of exactly the chunk's length, stored in the object's "ChunkData". An array the
// JVM cannot make is never written to: its OutOfMemoryError is cleared and ERR_RESOURCE answered.
jint StoreNewChunkArray(JNIEnv* env, jobject element, const KX_CHUNK_DATA_CONTENT& chunk) {
    // Must precede the cast to jsize: a length of 2147483648 would turn into a negative array
    // size.
    if (chunk.nChunkLen > INT32_MAX) return ERR_RESOURCE;  // longer than any Java array
    ScopedLocalRef<jbyteArray> array(env, env->NewByteArray(static_cast<jsize>(chunk.nChunkLen)));
    if (!array) {
        env->ExceptionClear();
        return ERR_RESOURCE;
    }
    // The payload is copied before the array is stored, so a chunk without a payload address
    // leaves the element's field as it was.
    if (jint status = CopyPayload(env, array.get(), chunk, static_cast<jsize>(chunk.nChunkLen)))
        return status;
    SetObjectFieldValue(env, element, "ChunkData", java::kByteArraySig, array.get());
    return ClearLookupFailure(env) ? ERR_PARAMETER : 0;
}

// ID, length and payload of one chunk into a freshly constructed list element.
jint FillListElement(JNIEnv* env, jobject element, const KX_CHUNK_DATA_CONTENT& chunk, ChunkPolicy policy) {
    if (SetFieldChecked(env, element, "nChunkID", "I", chunk.nChunkID)) return ERR_PARAMETER;
    if (SetFieldChecked(env, element, "nChunkLen", "I", chunk.nChunkLen)) return ERR_PARAMETER;
    ScopedLocalRef<jbyteArray> data(
        env, static_cast<jbyteArray>(GetObjectFieldValue(env, element, "ChunkData", java::kByteArraySig)));
    // A missing field is an error, while a field that exists but holds null goes on to get a new
    // array.
    if (ClearLookupFailure(env)) return ERR_PARAMETER;
    if (!data) return StoreNewChunkArray(env, element, chunk);
    if (policy == ChunkPolicy::RefusePresetArray) return ERR_PARAMETER;
    // The constructor's array is filled when the payload fits; a shorter one is replaced by an
    // array of exactly the payload's length, so neither its end is overrun nor the chunk cut.
    if (static_cast<uint32_t>(env->GetArrayLength(data.get())) < chunk.nChunkLen)
        return StoreNewChunkArray(env, element, chunk);
    // Here the length is at most that of a Java array, so the cast keeps its value. A 5-byte chunk
    // in an 8-byte array leaves the last 3 bytes alone, and "nChunkLen" tells where the data ends.
    return CopyPayload(env, data.get(), chunk, static_cast<jsize>(chunk.nChunkLen));
}

// The list is emptied before the chunk table is checked, so a null table leaves it empty. An
// element is added only once filled: if the third chunk fails, the list holds the first two.
jint CopyChunkList(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, ChunkPolicy policy) {
    ScopedLocalRef<jobject> list(env, GetObjectFieldValue(env, target, "chuckInfos", java::kArrayListSig));
    if (ClearLookupFailure(env) || !list) return ERR_PARAMETER;
    ScopedLocalRef<jclass> listClass(env, env->GetObjectClass(list.get()));
    jmethodID clear = ids::MethodId(env, listClass.get(), "clear", java::kNoArgsSig);
    if (ClearLookupFailure(env) || clear == nullptr) return ERR_PARAMETER;
    env->CallVoidMethod(list.get(), clear);
    // Java code ran here, so its exception is left pending and no further JNI lookup may follow
    // it.
    if (env->ExceptionCheck()) return ERR_UNKNOWN;
    jmethodID add = ids::MethodId(env, listClass.get(), "add", java::kAddSig);
    if (ClearLookupFailure(env) || add == nullptr) return ERR_PARAMETER;
    listClass.reset();

    ScopedLocalRef<jclass> chunkClass(env, ids::FindClass(env, java::kChunkDataContent));
    jmethodID init =
        chunkClass ? ids::MethodId(env, chunkClass.get(), java::kInit, java::kNoArgsSig) : nullptr;
    if (ClearLookupFailure(env) || init == nullptr) return ERR_PARAMETER;

    const KX_CHUNK_DATA_CONTENT* table = record->chuckInfos;
    // The caller has already returned for a count of zero, so a null table here contradicts the
    // record.
    if (table == nullptr) return ERR_RESOURCE;
    for (uint32_t i = 0; i < record->UnparsedChunkNum; ++i) {
        // Scoped to one pass, so the number of local references does not grow with the number of
        // chunks.
        ScopedLocalRef<jobject> element(env, env->NewObject(chunkClass.get(), init));
        if (env->ExceptionCheck() || !element) return ERR_UNKNOWN;
        if (jint status = FillListElement(env, element.get(), table[i], policy)) return status;
        env->CallBooleanMethod(list.get(), add, element.get());
        if (env->ExceptionCheck()) return ERR_UNKNOWN;
    }
    return 0;
}

jint CopyFirstChunk(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target) {
    ScopedLocalRef<jobject> object(env, GetObjectFieldValue(env, target, "chuckInfo", kChunkSignature));
    if (ClearLookupFailure(env)) return ERR_PARAMETER;
    // With no object to fill, the chunk is skipped and the call succeeds, even when the table is
    // null.
    if (!object) return 0;
    const KX_CHUNK_DATA_CONTENT* table = record->chuckInfos;
    if (table == nullptr) return ERR_RESOURCE;
    const KX_CHUNK_DATA_CONTENT& chunk = table[0];
    // ID and length are written before the array is looked at, so a missing array answers
    // ERR_PARAMETER with both already changed.
    if (SetFieldChecked(env, object.get(), "nChunkID", "I", chunk.nChunkID)) return ERR_PARAMETER;
    if (SetFieldChecked(env, object.get(), "nChunkLen", "I", chunk.nChunkLen)) return ERR_PARAMETER;
    ScopedLocalRef<jbyteArray> data(env, static_cast<jbyteArray>(GetObjectFieldValue(
                                             env, object.get(), "ChunkData", java::kByteArraySig)));
    if (ClearLookupFailure(env) || !data) return ERR_PARAMETER;
    // The array is the caller's and stays in place: it receives what fits, and "nChunkLen" tells
    // the caller whether the chunk was longer.
    jsize length = env->GetArrayLength(data.get());
    // Compared as unsigned, so a chunk length above INT32_MAX counts as longer than the array and
    // not as negative. A 100-byte chunk and a 64-byte array give 64.
    jsize count =
        static_cast<uint32_t>(length) < chunk.nChunkLen ? length : static_cast<jsize>(chunk.nChunkLen);
    return CopyPayload(env, data.get(), chunk, count);
}

}  // namespace

jint CopyFrameInfoToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, bool withChunkCount) {
    // Looked up once, on the first call. A null found then is kept, and later calls go through
    // FindClass below.
    static const jclass known = ids::KnownClass(java::kPixelType);  // the cache is filled at load
    if (known != nullptr) return CopyFrameInfoToJava(env, record, target, withChunkCount, known);
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kPixelType));
    if (!cls) env->ExceptionClear();  // as a format without a constant
    return CopyFrameInfoToJava(env, record, target, withChunkCount, cls.get());
}

jint CopyFrameInfoToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, bool withChunkCount,
                         jclass pixelTypeClass, jclass targetClass) {
    if (record == nullptr || target == nullptr) return ERR_PARAMETER;
    auto bytes = reinterpret_cast<const uint8_t*>(record);
    ObjectFields fields = targetClass != nullptr ? ObjectFields(env, target, kFrameTable, targetClass)
                                                 : ObjectFields(env, target, kFrameTable);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& f = kFields[i];
        if (f.rule == Rule::ChunkCount && !withChunkCount) continue;
        uint64_t bits = LoadBits(bytes + f.offset, f.width);
        if (f.rule == Rule::PixelType)
            SetPixelType(env, fields, i, pixelTypeClass, static_cast<uint32_t>(bits));
        else
            fields.SetAt(i, bits);
        // Checked after each field, so no further field is written with a lookup error pending.
        if (fields.ClearLookupFailure()) return ERR_PARAMETER;
    }
    return 0;
}

void FrameInfoCarriers(const KX_FRAME_OUT_INFO* record, jlong* out) {
    auto bytes = reinterpret_cast<const uint8_t*>(record);
    // Advances on Bits rows only, so it falls behind the row index once another kind of row has
    // passed. FrameInfoFromCarriers must count in the same way.
    size_t n = 0;
    for (const Field& f : kFields)
        if (f.rule == Rule::Bits) out[n++] = static_cast<jlong>(LoadBits(bytes + f.offset, f.width));
}

void FrameInfoFromCarriers(const jlong* carriers, int32_t pixelType, KX_FRAME_OUT_INFO* record) {
    std::memset(record, 0, sizeof *record);
    auto bytes = reinterpret_cast<uint8_t*>(record);
    size_t n = 0;
    for (const Field& f : kFields) {
        if (f.rule == Rule::Bits)
            StoreBits(bytes + f.offset, f.width, static_cast<uint64_t>(carriers[n++]));
        else if (f.rule == Rule::PixelType)
            StoreBits(bytes + f.offset, f.width, static_cast<uint64_t>(static_cast<int64_t>(pixelType)));
    }
}

bool FrameInfoForJavaWriter(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jlong* carriers, jint* pixelType) {
    // The carriers hold neither the chunk count nor the chunks, so such a record is left to the
    // field-by-field copy.
    if (record->UnparsedChunkNum != 0) return false;
    static const jclass known = ids::KnownClass(java::kPixelType);  // the cache is filled at load
    if (known == nullptr) return false;
    bool answered = false;
    jint ordinal = TabledEnumOrdinal(env, known, java::kPixelType, "value", "I",
                                     static_cast<uint32_t>(record->pixelType), &answered);
    if (!answered) return false;
    if (env->ExceptionCheck()) env->ExceptionClear();  // kept, as without a constant
    // Comes after the last return of false, so a refused record leaves both outputs untouched.
    FrameInfoCarriers(record, carriers);
    *pixelType = ordinal;
    return true;
}

jint CopyFrameSpecInfoToJava(JNIEnv* env, const KX_CC_FRAME_SPEC_INFO* values, jobject target) {
    if (values == nullptr || target == nullptr) return ERR_PARAMETER;
    auto bytes = reinterpret_cast<const uint8_t*>(values);
    // Made without kFrameTable, whose rows belong to another class; fields are therefore set by
    // name and signature.
    ObjectFields fields(env, target);
    for (const Field& f : kFields) {
        if (f.valueName == nullptr) continue;
        fields.Set(f.valueName, f.signature, LoadBits(bytes + f.valueOffset, f.width));
        if (ClearLookupFailure(env)) return ERR_PARAMETER;
    }
    return 0;
}

jint CopyChunksToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, ChunkPolicy policy) {
    if (record == nullptr || target == nullptr) return ERR_PARAMETER;
    // Nothing is cleared either: a list filled for an earlier frame keeps its elements.
    if (record->UnparsedChunkNum == 0) return 0;
    return policy == ChunkPolicy::FirstIntoCallersArray ? CopyFirstChunk(env, record, target)
                                                        : CopyChunkList(env, record, target, policy);
}

jint CopyFrameInfoFromJava(JNIEnv* env, jobject source, KX_FRAME_OUT_INFO* record) {
    if (source == nullptr || record == nullptr) return ERR_PARAMETER;
    std::memset(record, 0, sizeof *record);
    auto bytes = reinterpret_cast<uint8_t*>(record);
    ObjectFields fields(env, source, kFrameTable);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& f = kFields[i];
        if (!f.TowardC()) continue;
        uint64_t bits;
        if (f.rule == Rule::PixelType) {
            int32_t format = 0;
            jint status;
            if (fields.Tabled()) {
                ScopedLocalRef<jobject> constant(env, fields.GetObjectAt(i));
                status = EnumToSdk(env, java::kPixelType, constant.get(), &format);
            } else {
                status = EnumFieldToSdk(env, java::kPixelType, source, f.name, &format);
            }
            // Returned without clearing, so an exception from getnValue reaches the caller. The
            // record is then only partly filled.
            if (status != 0) return status;
            // Widened through int64_t, so a negative format keeps its sign whatever the field's
            // width.
            bits = static_cast<uint64_t>(static_cast<int64_t>(format));
        } else {
            bits = fields.GetAt(i);
            if (fields.ClearLookupFailure()) return ERR_PARAMETER;
        }
        StoreBits(bytes + f.offset, f.width, bits);
    }
    return 0;
}

}  // namespace kx
