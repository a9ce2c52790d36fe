// The system, interface and device modules, the remote device's port, and the lookups and
// answers the stream module shares.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "model.h"

namespace kxprod {
namespace {

// Each thread keeps its own last error, so a failure on one thread never replaces what another
// thread is about to read through GCGetLastError. The caller has to ask on the thread whose call
// failed.
thread_local GC_ERROR t_lastError = GC_ERR_SUCCESS;
// Only the pointer is kept, not the characters, so the text given to Fail must outlive the record.
// The calls here pass string literals, which do.
thread_local const char* t_lastText = "";

// Guards both g_answers and g_counts. It is taken while the system's mutex is already held, for
// example by AnswerText inside a Locked body. Nothing that holds it here goes on to take the
// system's mutex, and that order must stay or two threads can deadlock.
std::mutex g_answersMutex;
KXPROD_ANSWERS g_answers{};
KXPROD_COUNTS g_counts{};

const char kNotInitialized[] = "GCInitLib was not called";

// Runs `f` with the system locked, once the library is initialized.
template <typename F>
GC_ERROR Locked(F&& f) {
    // The body receives the lock object itself, not just the protection, because the closing calls
    // pass it down to CloseStream. The mutex is not recursive, so a body must not call an exported
    // function that comes through Locked again.
    return Guarded([&]() -> GC_ERROR {
        System& s = TheSystem();
        std::unique_lock<std::mutex> lock(s.mutex);
        // Tested under the lock, so a GCCloseLib on another thread cannot finish between this test
        // and the body.
        if (!s.initialized) return Fail(GC_ERR_NOT_INITIALIZED, kNotInitialized);
        return f(s, lock);
    });
}

// The system handle is the address of the member `tl`, which is the same for each TLOpen. The
// `open` flag is therefore what makes the handle valid or not, and the address alone proves
// nothing.
bool IsTl(System& s, void* h) {
    return s.open && h == &s.tl;
}

// Looks an interface up by exact, case-sensitive id, whether or not it is open. An opened
// Interface stores the returned pointer, so the table behind Interfaces() must not move or shrink
// while one is open.
const InterfaceEntry* FindInterfaceEntry(const char* id) {
    // Comparing a null pointer with a std::string is undefined, so a null id is turned into "not
    // found" here and the callers report GC_ERR_INVALID_ID.
    if (id == nullptr) return nullptr;
    for (const InterfaceEntry& i : Interfaces())
        if (id == std::string(i.id)) return &i;
    return nullptr;
}

// Searches the given interface only, so an id that belongs to a camera of another interface is not
// found.
const CameraEntry* FindCameraEntry(const InterfaceEntry& i, const char* id) {
    if (id == nullptr) return nullptr;
    for (const CameraEntry& c : i.cameras)
        if (id == std::string(c.id)) return &c;
    return nullptr;
}

std::string PathOfThisLibrary() {
    Dl_info info{};
    // dladdr maps an address to the loaded object that holds it. This function's own address is
    // used so that the answer is this library and not the program that loaded it. On failure the
    // path is reported as an empty text.
    if (dladdr(reinterpret_cast<void*>(&PathOfThisLibrary), &info) == 0 || info.dli_fname == nullptr)
        return "";
    // A consumer that loads the file through the descriptor it checked knows it as /proc/self/fd/N;
    // the path is the file that descriptor holds.
    std::string name = info.dli_fname;
    // rfind with position 0 can match only at the start, so this tests for the prefix without
    // searching the rest of the name.
    if (name.rfind("/proc/self/fd/", 0) == 0) {
        char target[PATH_MAX];
        // readlink writes no terminating zero and returns the length instead, which is why the
        // name is assigned with an explicit count.
        ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
        // If the link cannot be read, n is -1 and the name stays as the /proc/self/fd path.
        if (n > 0) name.assign(target, static_cast<size_t>(n));
    }
    return name;
}

// Reads nothing from the System, which lets GCGetInfo call it without the system's lock and before
// GCInitLib. Keep it free of System state, or GCGetInfo must take the lock too.
GC_ERROR SystemInfo(TL_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) {
    switch (cmd) {
        case TL_INFO_ID:
            return AnswerText(type, buffer, size, "KxEmuProducer");
        case TL_INFO_VENDOR:
            return AnswerText(type, buffer, size, "KxVision");
        case TL_INFO_MODEL:
            return AnswerText(type, buffer, size, "KxEmu GenTL producer");
        case TL_INFO_VERSION:
            return AnswerText(type, buffer, size, "1.0.0");
        case TL_INFO_TLTYPE:
            return AnswerText(type, buffer, size, TLTypeMixedName);
        case TL_INFO_NAME:
            return AnswerText(type, buffer, size, "libKxEmuProducer.cti");
        case TL_INFO_PATHNAME:
            return AnswerText(type, buffer, size, PathOfThisLibrary());
        case TL_INFO_DISPLAYNAME:
            return AnswerText(type, buffer, size, "KxEmu GenTL producer of emulated cameras");
        case TL_INFO_CHAR_ENCODING:
            return AnswerValue<int32_t>(type, buffer, size, INFO_DATATYPE_INT32, 0);  // ASCII
        // Together with the next case this reports GenTL 1.5: major 1, minor 5.
        case TL_INFO_GENTL_VER_MAJOR:
            return AnswerValue<uint32_t>(type, buffer, size, INFO_DATATYPE_UINT32, 1);
        case TL_INFO_GENTL_VER_MINOR:
            return AnswerValue<uint32_t>(type, buffer, size, INFO_DATATYPE_UINT32, 5);
        default:
            return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
    }
}

// Works from the table entry alone, so it serves TLGetInterfaceInfo for an interface that is not
// open as well as IFGetInfo for one that is.
GC_ERROR InterfaceInfo(const InterfaceEntry& i, INTERFACE_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer,
                       size_t* size) {
    switch (cmd) {
        case INTERFACE_INFO_ID:
            return AnswerText(type, buffer, size, i.id);
        case INTERFACE_INFO_DISPLAYNAME:
            return AnswerText(type, buffer, size, i.displayName);
        case INTERFACE_INFO_TLTYPE:
            return AnswerText(type, buffer, size, i.tlType);
        default:
            return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
    }
}

// A device this process opened is open to it as it asked; no other process or host reaches these
// cameras, so one not open is free.
DEVICE_ACCESS_STATUS AccessStatus(System& s, const InterfaceEntry& i, const CameraEntry& c) {
    // Two lookups, first among the open interfaces and then among that interface's open devices. A
    // miss in either means the device is not open, and it is reported as available for reading and
    // writing.
    auto iface = s.interfaces.find(i.id);
    if (iface == s.interfaces.end()) return DEVICE_ACCESS_STATUS_READWRITE;
    auto open = iface->second->open.find(c.id);
    if (open == iface->second->open.end()) return DEVICE_ACCESS_STATUS_READWRITE;
    // Only DEVICE_ACCESS_READONLY is told apart. Control and exclusive access both come back as
    // open for reading and writing.
    return open->second->access == DEVICE_ACCESS_READONLY ? DEVICE_ACCESS_STATUS_OPEN_READONLY
                                                          : DEVICE_ACCESS_STATUS_OPEN_READWRITE;
}

// The one description a remote device's port names: the producer's own, or the one a test chose.
std::string PortUrl() {
    KXPROD_ANSWERS chosen = Chosen();
    // The chosen URL sits in a fixed array that may be filled to the last byte with no zero, so
    // strnlen bounds the scan by the array's size.
    if (chosen.chosen & KXPROD_PORT_URL)
        return std::string(chosen.portUrl, strnlen(chosen.portUrl, sizeof chosen.portUrl));
    return DeviceXmlUrl();
}

GC_ERROR UrlInfo(URL_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) {
    auto number = [&](int32_t v) { return AnswerValue<int32_t>(type, buffer, size, INFO_DATATYPE_INT32, v); };
    // Answered before the test below, so the URL itself can be read even when a test chose it. The
    // other commands are then refused.
    if (cmd == URL_INFO_URL) return AnswerText(type, buffer, size, PortUrl());
    // What the URL says, parsed, is known only of the producer's own description.
    if (Chosen().chosen & KXPROD_PORT_URL) return Fail(GC_ERR_NOT_AVAILABLE, "not known of the chosen URL");
    switch (cmd) {
        // The three cases share the answer 1 and the two after them share 0, which reads as schema
        // version 1.1 and file version 1.0.0.
        case URL_INFO_SCHEMA_VER_MAJOR:
        case URL_INFO_SCHEMA_VER_MINOR:
        case URL_INFO_FILE_VER_MAJOR:
            return number(1);
        case URL_INFO_FILE_VER_MINOR:
        case URL_INFO_FILE_VER_SUBMINOR:
            return number(0);
        case URL_INFO_SCHEME:
            return number(URL_SCHEME_LOCAL);
        case URL_INFO_FILENAME:
            return AnswerText(type, buffer, size, kDeviceXmlName);
        case URL_INFO_FILE_REGISTER_ADDRESS:
            // The address and the size are 64-bit answers, unlike the int32 ones from `number`. A
            // consumer can read DeviceXml().size() bytes from kXmlAddress through the port to
            // fetch the description.
            return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, kXmlAddress);
        case URL_INFO_FILE_SIZE:
            return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, DeviceXml().size());
        case URL_INFO_FILE_SHA1_HASH:
            return Fail(GC_ERR_NOT_AVAILABLE, "the description has no hash");
        default:
            return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
    }
}

// A write of the remote device's registers; a command it carries reaches the stream's thread.
GC_ERROR WritePort(Device& d, uint64_t address, const void* buffer, size_t size) {
    // Refused before WriteRemote is reached, so a device opened read-only leaves the registers
    // untouched.
    if (d.access == DEVICE_ACCESS_READONLY) return Fail(GC_ERR_ACCESS_DENIED, "opened read-only");
    bool command = false;
    GC_ERROR status = WriteRemote(*d.camera, address, buffer, size, &command);
    // Without an open stream there is nobody to wake, and a software trigger written then is not
    // counted for a stream opened later.
    if (command && d.stream) {
        // Triggers are counted rather than flagged, so two writes made before the stream's thread
        // runs are still two triggers. The count goes up before the notification, so a woken
        // waiter finds it.
        if (address == kTriggerSoftware) ++d.stream->triggers;
        d.stream->changed.notify_all();
    }
    return status;
}

// Each entry in turn, until one fails; *count comes back as the entries done.
template <typename Access>
GC_ERROR Stacked(PORT_HANDLE port, PORT_REGISTER_STACK_ENTRY* entries, size_t* count, Access&& access) {
    if (entries == nullptr || count == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no entries");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindPortDevice(s, port);
        // Leaves *count as the caller gave it. It is rewritten only once the port has been found.
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        size_t done = 0;
        GC_ERROR status = GC_ERR_SUCCESS;
        for (; done < *count; ++done) {
            const PORT_REGISTER_STACK_ENTRY& e = entries[done];
            // Checked entry by entry, not in advance, so the entries before the one without a
            // buffer have already taken effect.
            if (e.pBuffer == nullptr) {
                status = Fail(GC_ERR_INVALID_PARAMETER, "an entry without a buffer");
                break;
            }
            if ((status = access(*d, e)) != GC_ERR_SUCCESS) break;
        }
        *count = done;
        return status;
    });
}

GC_ERROR DeviceInfo(System& s, const InterfaceEntry& i, const CameraEntry& c, DEVICE_INFO_CMD cmd,
                    INFO_DATATYPE* type, void* buffer, size_t* size) {
    // Creates the camera if this is the first time it is asked about, because the user-defined
    // name lives in its registers and can be read before the device is opened.
    Camera& camera = CameraOf(s, c);
    switch (cmd) {
        case DEVICE_INFO_ID:
            return AnswerText(type, buffer, size, c.id);
        case DEVICE_INFO_VENDOR:
            return AnswerText(type, buffer, size, c.vendor);
        case DEVICE_INFO_MODEL:
            return AnswerText(type, buffer, size, c.model);
        case DEVICE_INFO_TLTYPE:
            return AnswerText(type, buffer, size, i.tlType);
        case DEVICE_INFO_DISPLAYNAME:
            return AnswerText(type, buffer, size,
                              std::string(c.vendor) + " " + c.model + " (" + c.serial + ")");
        case DEVICE_INFO_ACCESS_STATUS:
            return AnswerValue<int32_t>(type, buffer, size, INFO_DATATYPE_INT32, AccessStatus(s, i, c));
        case DEVICE_INFO_USER_DEFINED_NAME: {
            const char* name = reinterpret_cast<const char*>(camera.regs.data() + kUserId);
            // The name field is 16 bytes and has no zero when all 16 are used. strnlen stops at
            // the first zero or at 16, and the copy gives AnswerText a properly ended string.
            return AnswerText(type, buffer, size, std::string(name, strnlen(name, 16)));
        }
        case DEVICE_INFO_SERIAL_NUMBER:
            return AnswerText(type, buffer, size, c.serial);
        case DEVICE_INFO_VERSION:
            return AnswerText(type, buffer, size, c.version);
        case DEVICE_INFO_TIMESTAMP_FREQUENCY:
            // In ticks per second: 1000000000 makes one timestamp tick a nanosecond.
            return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, 1000000000u);
        default:
            return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
    }
}

}  // namespace

// C++ runs the initializer of a local static once even when two threads make the first call
// together, so no lock is needed to obtain the system, only to use it.
System& TheSystem() {
    static System* system = new System();  // never destroyed: a stream thread may outlive statics
    return *system;
}

// Returns the code it was given, so a caller can record and return an error in one statement.
// Success is not recorded: after a call that succeeds, the thread's last error is still that of
// its latest failure.
GC_ERROR Fail(GC_ERROR code, const char* text) {
    t_lastError = code;
    t_lastText = text;
    return code;
}

// Returns a copy, so the caller works from one consistent set of answers even if KxProd_SetAnswers
// runs meanwhile. Two calls in a row may see different sets.
KXPROD_ANSWERS Chosen() {
    std::lock_guard<std::mutex> lock(g_answersMutex);
    return g_answers;
}

// Adds to a count that KxProd_GetCounts reports and KxProd_SetAnswers sets back to zero. It takes
// only the answers' mutex, so it can be called with the system's lock held or not.
void CountUnknownEvent() {
    std::lock_guard<std::mutex> lock(g_answersMutex);
    ++g_counts.unknownEvents;
}

void CountEventWait() {
    std::lock_guard<std::mutex> lock(g_answersMutex);
    ++g_counts.eventWaits;
}

// The size protocol behind the info calls. For a value of 7 bytes, a null buffer succeeds and sets
// *size to 7; a buffer with *size 4 fails with GC_ERR_BUFFER_TOO_SMALL, copies nothing and also
// sets *size to 7; one with *size 32 receives 7 bytes and *size becomes 7.
GC_ERROR Answer(INFO_DATATYPE* type, void* buffer, size_t* size, INFO_DATATYPE t, const void* value,
                size_t n) {
    if (size == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no size");
    // Set before the size is judged, so the type is known after a size query and after a buffer
    // that was too small. The calls that have no type to give pass null.
    if (type != nullptr) *type = t;
    if (buffer == nullptr) {
        *size = n;
        return GC_ERR_SUCCESS;
    }
    // Must be tested before *size is overwritten, because until then it holds the caller's room
    // and afterwards the length of the value.
    if (*size < n) {
        *size = n;
        return Fail(GC_ERR_BUFFER_TOO_SMALL, "buffer too small");
    }
    std::memcpy(buffer, value, n);
    *size = n;
    return GC_ERR_SUCCESS;
}

// Sends a text through Answer with its ending zero counted, so "Stream0" needs 8 bytes. When a
// test chose KXPROD_UNTERMINATED it needs 7, and a buffer of 10 receives "Stream0###" with *size
// 7, which shows whether a consumer relies on the zero or on the size.
GC_ERROR AnswerText(INFO_DATATYPE* type, void* buffer, size_t* size, const std::string& text) {
    if ((Chosen().chosen & KXPROD_UNTERMINATED) == 0)
        return Answer(type, buffer, size, INFO_DATATYPE_STRING, text.c_str(), text.size() + 1);
    // The text without its zero, and the rest of the room filled with more characters.
    size_t room = size != nullptr ? *size : 0;
    // `room` had to be taken first: this call replaces *size with the text's length. A null `size`
    // is left for Answer to refuse.
    GC_ERROR status = Answer(type, buffer, size, INFO_DATATYPE_STRING, text.data(), text.size());
    // Fills only after a real copy. A size query has no buffer to write to, and a failed answer
    // has left the buffer alone.
    if (status == GC_ERR_SUCCESS && buffer != nullptr && room > text.size())
        std::memset(static_cast<char*>(buffer) + text.size(), '#', room - text.size());
    return status;
}

// Handles are the objects' own addresses. The handle is compared with those of the open objects
// and never followed, so a closed or made-up one gives null rather than a read of freed memory.
// The result holds only while the system's lock is kept.
Interface* FindInterface(System& s, void* h) {
    for (auto& entry : s.interfaces)
        if (entry.second.get() == h) return entry.second.get();
    return nullptr;
}

// Walks each open interface and its open devices, since a device handle does not tell which
// interface it belongs to.
Device* FindDevice(System& s, void* h) {
    for (auto& i : s.interfaces)
        for (auto& d : i.second->open)
            if (d.second.get() == h) return d.second.get();
    return nullptr;
}

// A port handle is the address of the `port` member inside the Device, so it stops being found as
// soon as the device is closed and needs no closing of its own.
Device* FindPortDevice(System& s, void* h) {
    for (auto& i : s.interfaces)
        for (auto& d : i.second->open)
            if (&d.second->port == h) return d.second.get();
    return nullptr;
}

// A device has at most one stream, held by the Device itself, so looking through the open devices
// covers every stream there is.
DataStream* FindStream(System& s, void* h) {
    for (auto& i : s.interfaces)
        for (auto& d : i.second->open)
            if (d.second->stream && d.second->stream.get() == h) return d.second->stream.get();
    return nullptr;
}

// An event is reached through its stream and the stream through its device, so both pointers are
// tested before the handle is compared.
Event* FindEvent(System& s, void* h) {
    for (auto& i : s.interfaces)
        for (auto& d : i.second->open) {
            DataStream* ds = d.second->stream.get();
            if (ds != nullptr && ds->event && ds->event.get() == h) return ds->event.get();
        }
    return nullptr;
}

// Makes the camera on first use and then returns the same one, so register values outlast closing
// and reopening the device, and even TLClose. Only GCCloseLib drops them. The key is the camera's
// id alone, so ids must differ across interfaces as well as within one.
Camera& CameraOf(System& s, const CameraEntry& entry) {
    std::unique_ptr<Camera>& c = s.cameras[entry.id];
    if (!c) c = std::make_unique<Camera>(entry);
    return *c;
}

// Needs the lock held on entry. CloseStream may let go of it while the stream's thread ends, so
// anything looked up before this call, by the callers too, must be looked up again after it.
void CloseDevice(System& s, Device* d, std::unique_lock<std::mutex>& lock) {
    CloseStream(*d, lock);
    // `d` may already be freed here. FindDevice only compares the pointer, so the test does not
    // read through it.
    if (FindDevice(s, d) != d) return;  // closed meanwhile, while the stream's thread ended
    d->camera->acquiring = false;       // a camera stops when its device is closed
    // Destroys the Device, so `d` must not be used after this. The camera is owned by the System
    // and stays.
    d->iface->open.erase(d->camera->entry.id);
}

// Closes one device in each round and removes the interface once none is left: with two open
// devices, two rounds close them and a third erases the entry. An id that is not open ends the
// loop at once.
void CloseInterface(System& s, const std::string& id, std::unique_lock<std::mutex>& lock) {
    // The interface is searched for again in each round instead of keeping the iterator, because
    // closing a device can release the lock and let another thread close this interface.
    for (auto it = s.interfaces.find(id); it != s.interfaces.end(); it = s.interfaces.find(id)) {
        Interface& iface = *it->second;
        if (iface.open.empty()) {
            // Returns straight after the erase, because `id` may refer to the key inside the entry
            // just destroyed, as it does when GCCloseLib or TLClose passes it.
            s.interfaces.erase(it);
            return;
        }
        CloseDevice(s, iface.open.begin()->second.get(), lock);
    }
}

}  // namespace kxprod

using namespace kxprod;

extern "C" {

// Goes through Guarded but not Locked, so a consumer can ask about the producer before GCInitLib.
GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetInfo(TL_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer,
                                             size_t* size) {
    return Guarded([&] { return SystemInfo(cmd, type, buffer, size); });
}

// Reports the calling thread's latest failure. The text goes through Answer and not AnswerText, so
// it keeps its ending zero even when a test chose unterminated texts.
GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetLastError(GC_ERROR* code, char* text, size_t* size) {
    // Returned without Fail, so this mistake does not replace the error the caller wanted to read.
    if (code == nullptr) return GC_ERR_INVALID_PARAMETER;
    *code = t_lastError;
    const char* message = t_lastText;
    return Answer(nullptr, text, size, INFO_DATATYPE_STRING, message, std::strlen(message) + 1);
}

// Replaces the whole set of answers, not just the chosen ones, and null brings back the producer's
// own. It uses neither the system's lock nor the initialized flag, so a test can call it before
// GCInitLib.
GC_API_EXPORT int KxProd_SetAnswers(const KXPROD_ANSWERS* answers) {
    const uint32_t known = KXPROD_PAYLOAD_SIZE | KXPROD_BUFFER_GEOMETRY | KXPROD_SIZE_FILLED |
                           KXPROD_UNKNOWN_BUFFERS | KXPROD_UNTERMINATED | KXPROD_PORT_URL | KXPROD_CHUNKS_MAX;
    // A bit outside `known` is refused with -1 before anything is changed, so the former answers
    // and counts stay in force.
    if (answers != nullptr && (answers->chosen & ~known) != 0) return -1;
    std::lock_guard<std::mutex> lock(g_answersMutex);
    g_answers = answers != nullptr ? *answers : KXPROD_ANSWERS{};
    // Counts start again with each accepted set, so they tell only what happened under the answers
    // now in force.
    g_counts = KXPROD_COUNTS{};
    return 0;
}

// Copies both counts under one lock, so they belong to the same moment. They are not reset by
// reading.
GC_API_EXPORT void KxProd_GetCounts(KXPROD_COUNTS* counts) {
    if (counts == nullptr) return;
    std::lock_guard<std::mutex> lock(g_answersMutex);
    *counts = g_counts;
}

// Cannot use Locked, which refuses a library that is not initialized. Calls are not counted: a
// second one fails, and one GCCloseLib undoes the first whatever came between.
GC_API_EXPORT GC_ERROR GC_CALLTYPE GCInitLib(void) {
    System& s = TheSystem();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.initialized) return Fail(GC_ERR_RESOURCE_IN_USE, "initialized already");
    s.initialized = true;
    return GC_ERR_SUCCESS;
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCCloseLib(void) {
    // Closes what the consumer left open, so neither IFClose nor TLClose has to come first.
    return Locked([](System& s, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        while (!s.interfaces.empty()) CloseInterface(s, s.interfaces.begin()->first, lock);
        s.open = false;
        // Comes after the interfaces are gone because each Device points to its camera without
        // owning it. After the next GCInitLib, cameras are built anew and earlier register writes
        // are forgotten.
        s.cameras.clear();
        s.initialized = false;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE TLOpen(TL_HANDLE* tl) {
    if (tl == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // One consumer handle at a time: a second TLOpen fails until TLClose or GCCloseLib, even
        // though it would yield the same address.
        if (s.open) return Fail(GC_ERR_RESOURCE_IN_USE, "the system is open already");
        s.open = true;
        *tl = &s.tl;
        return GC_ERR_SUCCESS;
    });
}

// Closes the interfaces with their devices but keeps the cameras and the initialized state, so
// after a new TLOpen the registers read as they were left.
GC_API_EXPORT GC_ERROR GC_CALLTYPE TLClose(TL_HANDLE tl) {
    return Locked([&](System& s, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        while (!s.interfaces.empty()) CloseInterface(s, s.interfaces.begin()->first, lock);
        s.open = false;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE TLGetInfo(TL_HANDLE tl, TL_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer,
                                             size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        return IsTl(s, tl) ? SystemInfo(cmd, type, buffer, size)
                           : Fail(GC_ERR_INVALID_HANDLE, "not the system");
    });
}

// The timeout has no name because nothing is searched for, so the call does not wait.
GC_API_EXPORT GC_ERROR GC_CALLTYPE TLUpdateInterfaceList(TL_HANDLE tl, bool8_t* changed, uint64_t) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        if (changed != nullptr) *changed = 0;  // the interfaces never change
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE TLGetNumInterfaces(TL_HANDLE tl, uint32_t* count) {
    if (count == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no count pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        *count = static_cast<uint32_t>(Interfaces().size());
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE TLGetInterfaceID(TL_HANDLE tl, uint32_t index, char* id, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        // The index counts from 0, so with two interfaces 0 and 1 are accepted and 2 is refused.
        if (index >= Interfaces().size()) return Fail(GC_ERR_INVALID_INDEX, "no such interface");
        return AnswerText(nullptr, id, size, Interfaces()[index].id);
    });
}

// Takes an id and not a handle, so a consumer can learn about an interface before opening it.
GC_API_EXPORT GC_ERROR GC_CALLTYPE TLGetInterfaceInfo(TL_HANDLE tl, const char* id, INTERFACE_INFO_CMD cmd,
                                                      INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        const InterfaceEntry* entry = FindInterfaceEntry(id);
        return entry ? InterfaceInfo(*entry, cmd, type, buffer, size)
                     : Fail(GC_ERR_INVALID_ID, "no such interface");
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE TLOpenInterface(TL_HANDLE tl, const char* id, IF_HANDLE* iface) {
    if (iface == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (!IsTl(s, tl)) return Fail(GC_ERR_INVALID_HANDLE, "not the system");
        const InterfaceEntry* entry = FindInterfaceEntry(id);
        if (entry == nullptr) return Fail(GC_ERR_INVALID_ID, "no such interface");
        // Without this test the assignment below would destroy the open Interface together with
        // its devices, and leave the first caller with a dead handle.
        if (s.interfaces.count(id) != 0) return Fail(GC_ERR_RESOURCE_IN_USE, "the interface is open already");
        auto made = std::make_unique<Interface>();
        made->entry = entry;
        *iface = made.get();
        // Moving the unique_ptr into the map does not move the Interface, so the address already
        // handed out stays its handle.
        s.interfaces[id] = std::move(made);
        return GC_ERR_SUCCESS;
    });
}

// Closes the interface's devices too. Their device, port and stream handles are no longer found
// afterwards.
GC_API_EXPORT GC_ERROR GC_CALLTYPE IFClose(IF_HANDLE iface) {
    return Locked([&](System& s, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        if (i == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        CloseInterface(s, i->entry->id, lock);
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE IFGetInfo(IF_HANDLE iface, INTERFACE_INFO_CMD cmd, INFO_DATATYPE* type,
                                             void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        return i ? InterfaceInfo(*i->entry, cmd, type, buffer, size)
                 : Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE IFGetParentTL(IF_HANDLE iface, TL_HANDLE* tl) {
    if (tl == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // An open interface implies an open system, since TLClose and GCCloseLib remove the
        // interfaces before they clear the flag. That is why the handle below needs no further
        // test.
        if (FindInterface(s, iface) == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        *tl = &s.tl;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE IFUpdateDeviceList(IF_HANDLE iface, bool8_t* changed, uint64_t) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindInterface(s, iface) == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        // The cameras come from the interface's table entry, so a search finds no change. The
        // pointer is optional.
        if (changed != nullptr) *changed = 0;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE IFGetNumDevices(IF_HANDLE iface, uint32_t* count) {
    if (count == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no count pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        if (i == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        *count = static_cast<uint32_t>(i->entry->cameras.size());
        return GC_ERR_SUCCESS;
    });
}

// The order is that of the table entry's cameras, and the valid indexes run from 0 to one below
// what IFGetNumDevices reports.
GC_API_EXPORT GC_ERROR GC_CALLTYPE IFGetDeviceID(IF_HANDLE iface, uint32_t index, char* id, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        if (i == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        if (index >= i->entry->cameras.size()) return Fail(GC_ERR_INVALID_INDEX, "no such device");
        return AnswerText(nullptr, id, size, i->entry->cameras[index].id);
    });
}

// Answers for a device that is not open as well, which lets a consumer read the access status and
// the user-defined name before choosing one.
GC_API_EXPORT GC_ERROR GC_CALLTYPE IFGetDeviceInfo(IF_HANDLE iface, const char* id, DEVICE_INFO_CMD cmd,
                                                   INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        if (i == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        const CameraEntry* c = FindCameraEntry(*i->entry, id);
        return c ? DeviceInfo(s, *i->entry, *c, cmd, type, buffer, size)
                 : Fail(GC_ERR_INVALID_ID, "no such device");
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE IFOpenDevice(IF_HANDLE iface, const char* id, DEVICE_ACCESS_FLAGS flags,
                                                DEV_HANDLE* device) {
    if (device == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Interface* i = FindInterface(s, iface);
        if (i == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open interface");
        const CameraEntry* c = FindCameraEntry(*i->entry, id);
        if (c == nullptr) return Fail(GC_ERR_INVALID_ID, "no such device");
        // Accepts the range of flags from DEVICE_ACCESS_READONLY to DEVICE_ACCESS_EXCLUSIVE. The
        // test comes before anything is created, so a refused flag leaves no trace.
        if (flags < DEVICE_ACCESS_READONLY || flags > DEVICE_ACCESS_EXCLUSIVE)
            return Fail(GC_ERR_INVALID_PARAMETER, "unknown access");
        // A device can be open only once, whatever the access: a second read-only opening is
        // refused as well. It also keeps the assignment below from destroying a Device in use.
        if (i->open.count(id) != 0) return Fail(GC_ERR_ACCESS_DENIED, "the device is open already");
        auto made = std::make_unique<Device>();
        made->iface = i;
        // Borrowed from the System, not owned, so a reopened device finds the camera's registers
        // as the last one left them.
        made->camera = &CameraOf(s, *c);
        made->access = flags;
        *device = made.get();
        i->open[id] = std::move(made);
        return GC_ERR_SUCCESS;
    });
}

// Closes the device's stream as well. `d` must not be used after CloseDevice, which frees it.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DevClose(DEV_HANDLE device) {
    return Locked([&](System& s, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        Device* d = FindDevice(s, device);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        CloseDevice(s, d, lock);
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DevGetInfo(DEV_HANDLE device, DEVICE_INFO_CMD cmd, INFO_DATATYPE* type,
                                              void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindDevice(s, device);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        // Uses the same function as IFGetDeviceInfo, so both ways of asking give the same answers
        // for an open device.
        return DeviceInfo(s, *d->iface->entry, d->camera->entry, cmd, type, buffer, size);
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DevGetParentIF(DEV_HANDLE device, IF_HANDLE* iface) {
    if (iface == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindDevice(s, device);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        *iface = d->iface;
        return GC_ERR_SUCCESS;
    });
}

// The port is part of the device: asking again gives the same handle, and it ends with DevClose.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DevGetPort(DEV_HANDLE device, PORT_HANDLE* port) {
    if (port == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindDevice(s, device);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        *port = &d->port;
        return GC_ERR_SUCCESS;
    });
}

// The count here and the index test in DevGetDataStreamID must change together, as both fix the
// number of streams at one.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DevGetNumDataStreams(DEV_HANDLE device, uint32_t* count) {
    if (count == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no count pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindDevice(s, device) == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        *count = 1;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DevGetDataStreamID(DEV_HANDLE device, uint32_t index, char* id,
                                                      size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindDevice(s, device) == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        if (index != 0) return Fail(GC_ERR_INVALID_INDEX, "one stream only");
        return AnswerText(nullptr, id, size, "Stream0");
    });
}

// Shares PortUrl with the URL_INFO_URL command of GCGetPortURLInfo, so the two calls name the same
// description.
GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetPortURL(PORT_HANDLE port, char* url, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindPortDevice(s, port) == nullptr)
            return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        return AnswerText(nullptr, url, size, PortUrl());
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetNumPortURLs(PORT_HANDLE port, uint32_t* count) {
    if (count == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no count pointer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindPortDevice(s, port) == nullptr)
            return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        *count = 1;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetPortURLInfo(PORT_HANDLE port, uint32_t index, URL_INFO_CMD cmd,
                                                    INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindPortDevice(s, port) == nullptr)
            return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        // Matches the count of 1 from GCGetNumPortURLs, so only index 0 exists.
        if (index != 0) return Fail(GC_ERR_INVALID_INDEX, "one description only");
        return UrlInfo(cmd, type, buffer, size);
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCGetPortInfo(PORT_HANDLE port, PORT_INFO_CMD cmd, INFO_DATATYPE* type,
                                                 void* buffer, size_t* size) {
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindPortDevice(s, port);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        // The access chosen at IFOpenDevice decides this, by the same test WritePort uses to
        // refuse a write, so the port's answer and its behaviour agree.
        bool writable = d->access != DEVICE_ACCESS_READONLY;
        switch (cmd) {
            case PORT_INFO_ID:
                return AnswerText(type, buffer, size, d->camera->entry.id);
            case PORT_INFO_VENDOR:
                return AnswerText(type, buffer, size, d->camera->entry.vendor);
            case PORT_INFO_MODEL:
                return AnswerText(type, buffer, size, d->camera->entry.model);
            case PORT_INFO_TLTYPE:
                return AnswerText(type, buffer, size, d->iface->entry->tlType);
            case PORT_INFO_MODULE:
                return AnswerText(type, buffer, size, "Device");
            // The two byte-order answers are opposites and have to stay so: they tell the consumer
            // how to interpret multi-byte registers.
            case PORT_INFO_LITTLE_ENDIAN:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, 1);
            case PORT_INFO_BIG_ENDIAN:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, 0);
            case PORT_INFO_ACCESS_READ:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, 1);
            case PORT_INFO_ACCESS_WRITE:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, writable);
            // Neither "not available" nor "not implemented" applies, because a port found by
            // FindPortDevice belongs to an open device.
            case PORT_INFO_ACCESS_NA:
            case PORT_INFO_ACCESS_NI:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, 0);
            case PORT_INFO_VERSION:
                return AnswerText(type, buffer, size, d->camera->entry.version);
            case PORT_INFO_PORTNAME:
                return AnswerText(type, buffer, size, "Device");
            default:
                return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
        }
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCReadPort(PORT_HANDLE port, uint64_t address, void* buffer,
                                              size_t* size) {
    if (buffer == nullptr || size == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no buffer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindPortDevice(s, port);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        // The size goes in by value, so *size comes back as the caller set it, whether the read
        // succeeds or fails. The code returned is what tells whether the bytes were read.
        return ReadRemote(*d->camera, address, buffer, *size);
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCWritePort(PORT_HANDLE port, uint64_t address, const void* buffer,
                                               size_t* size) {
    if (buffer == nullptr || size == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no buffer");
    return Locked([&](System& s, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Device* d = FindPortDevice(s, port);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not a remote device port");
        // As with a read, *size is not changed. A command carried by the write has been passed to
        // the stream by the time this returns.
        return WritePort(*d, address, buffer, *size);
    });
}

// Applies the plain read to each entry, with the order, the stopping and the count handled by
// Stacked.
GC_API_EXPORT GC_ERROR GC_CALLTYPE GCReadPortStacked(PORT_HANDLE port, PORT_REGISTER_STACK_ENTRY* entries,
                                                     size_t* count) {
    return Stacked(port, entries, count, [](Device& d, const PORT_REGISTER_STACK_ENTRY& e) {
        return ReadRemote(*d.camera, e.Address, e.pBuffer, e.Size);
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCWritePortStacked(PORT_HANDLE port, PORT_REGISTER_STACK_ENTRY* entries,
                                                      size_t* count) {
    // Each entry goes through WritePort, so access is checked and the stream woken entry by entry.
    // On a device opened read-only the first entry fails and *count comes back as 0.
    return Stacked(port, entries, count, [](Device& d, const PORT_REGISTER_STACK_ENTRY& e) {
        return WritePort(d, e.Address, e.pBuffer, e.Size);
    });
}

}  // extern "C"
