/*
 * Fills an ArrayList over JNI: Create or Extend must succeed first, since they set the target_ and
 * add_ that Add relies on; AddAll needs only target_.
 */
#include "core/lists.h"

#include "core/ids.h"
#include "core/java_names.h"

namespace kx {

bool ListBuilder::FindAdd(jclass listClass) {
    add_ = ids::MethodId(env_, listClass, "add", java::kAddSig);
    return add_ != nullptr;
}

bool ListBuilder::Create() {
    // Set before the step it names, so an early return leaves the right reason behind; success
    // resets it to None.
    failure_ = Failure::Lookup;
    ScopedLocalRef<jclass> listClass(env_, ids::FindClass(env_, java::kArrayList));
    if (!listClass) return false;
    jmethodID init = ids::MethodId(env_, listClass.get(), java::kInit, java::kNoArgsSig);
    if (init == nullptr || !FindAdd(listClass.get())) return false;
    failure_ = Failure::NewList;
    list_.reset(env_->NewObject(listClass.get(), init));
    if (env_->ExceptionCheck() || !list_) return false;
    failure_ = Failure::None;
    // Borrowed: list_ keeps owning the reference until release().
    target_ = list_.get();
    return true;
}

bool ListBuilder::Extend(jobject list) {
    failure_ = Failure::Lookup;
    ScopedLocalRef<jclass> listClass(env_, ids::FindClass(env_, java::kArrayList));
    if (!listClass || !FindAdd(listClass.get())) return false;
    failure_ = Failure::None;
    // list_ stays empty here, so the caller's reference is never deleted by the builder.
    target_ = list;
    return true;
}

bool ListBuilder::AddAll(jobjectArray elements) {
    ScopedLocalRef<jclass> collections(env_, ids::FindClass(env_, java::kCollections));
    if (!collections) return false;
    jmethodID addAll = ids::StaticMethodId(env_, collections.get(), "addAll", java::kAddAllSig);
    if (addAll == nullptr) return false;
    // The boolean is ignored because only an exception means failure; elements added before it
    // stay in the list.
    env_->CallStaticBooleanMethod(collections.get(), addAll, target_, elements);
    return !env_->ExceptionCheck();
}

bool ListBuilder::Add(jobject element, jboolean* added) {
    jboolean answer = env_->CallBooleanMethod(target_, add_, element);
    // Written even when add() threw, so it counts only if this returns true.
    if (added != nullptr) *added = answer;
    return !env_->ExceptionCheck();
}

}  // namespace kx
