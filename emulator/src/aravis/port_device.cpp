// A device that the SDK reaches through a port of its own (a GenTL producer's remote device
// port): an ArvDevice of ours whose memory is the port, so that Aravis's GenICam interpreter serves
// its node map from the description the port's URL names.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "aravis/module_state.h"

namespace {

struct PortDevice {
    ArvDevice parent;
    KxArvPort port;
    ArvGc* gc;
    char* xml;
    size_t xmlSize;
};
struct PortDeviceClass {
    ArvDeviceClass parent;
};

GType PortDeviceType();
PortDevice* AsPort(ArvDevice* device) {
    return G_TYPE_CHECK_INSTANCE_CAST(device, PortDeviceType(), PortDevice);
}

// The port's own status, which kxarv::StatusOf hands on.
gboolean Fail(GError** error, int status) {
    g_set_error(error, kxarv::PortErrorQuark(), status, "the port answered 0x%x",
                static_cast<unsigned>(status));
    return FALSE;
}

gboolean ReadMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
    const KxArvPort& p = AsPort(device)->port;
    int status = p.read(p.user, address, buffer, size);
    return status == KXCC_OK ? TRUE : Fail(error, status);
}

gboolean WriteMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
    const KxArvPort& p = AsPort(device)->port;
    int status = p.write(p.user, address, buffer, size);
    return status == KXCC_OK ? TRUE : Fail(error, status);
}

// Registers are 4 bytes of the port in the byte order of GenTL's remote ports: little-endian.
gboolean ReadRegister(ArvDevice* device, guint64 address, guint32* value, GError** error) {
    guint8 b[4];
    if (!ReadMemory(device, address, sizeof b, b, error)) return FALSE;
    *value = guint32(b[0]) | (guint32(b[1]) << 8) | (guint32(b[2]) << 16) | (guint32(b[3]) << 24);
    return TRUE;
}

gboolean WriteRegister(ArvDevice* device, guint64 address, guint32 value, GError** error) {
    guint8 b[4] = {guint8(value), guint8(value >> 8), guint8(value >> 16), guint8(value >> 24)};
    return WriteMemory(device, address, sizeof b, b, error);
}

// The SDK streams such a device's frames itself.
ArvStream* CreateStream(ArvDevice*, ArvStreamCallback, void*, GDestroyNotify, GError** error) {
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_FOUND, "the port's device streams elsewhere");
    return nullptr;
}

ArvGc* Genicam(ArvDevice* device) {
    return AsPort(device)->gc;
}

const char* GenicamXml(ArvDevice* device, size_t* size) {
    PortDevice* self = AsPort(device);
    *size = self->xmlSize;
    return self->xml;
}

void Finalize(GObject* object) {
    PortDevice* self = G_TYPE_CHECK_INSTANCE_CAST(object, PortDeviceType(), PortDevice);
    g_clear_object(&self->gc);
    g_free(self->xml);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void ClassInit(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    ArvDeviceClass* device = ARV_DEVICE_CLASS(klass);
    device->create_stream = CreateStream;
    device->get_genicam_xml = GenicamXml;
    device->get_genicam = Genicam;
    device->read_memory = ReadMemory;
    device->write_memory = WriteMemory;
    device->read_register = ReadRegister;
    device->write_register = WriteRegister;
}

GType PortDeviceType() {
    static const GType type =
        g_type_register_static_simple(ARV_TYPE_DEVICE, "KxArvPortDevice", sizeof(PortDeviceClass), ClassInit,
                                      sizeof(PortDevice), nullptr, GTypeFlags(0));
    return type;
}

// The largest description read, zipped or not.
constexpr uint64_t kMaxDescription = 64u << 20;

std::string Lower(std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() >= n && Lower(text.substr(text.size() - n)) == end;
}

// A description file on this host: a regular file (not a device, a FIFO or a folder) of at most
// kMaxDescription bytes, read no further.
int ReadFile(const std::string& path, std::string* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return KXCC_E_NOT_FOUND;
    struct stat st;
    int status = KXCC_OK;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxDescription) {
        status = KXCC_E_NOT_SUPPORTED;
    } else {
        std::string text(static_cast<size_t>(st.st_size) + 1, '\0');  // one byte more sees a file that grew
        size_t got = 0;
        for (ssize_t n = 0; got < text.size(); got += static_cast<size_t>(n)) {
            n = read(fd, &text[got], text.size() - got);
            if (n < 0 && errno == EINTR)
                n = 0;
            else if (n <= 0)
                break;
        }
        if (got > static_cast<size_t>(st.st_size)) status = KXCC_E_NOT_SUPPORTED;
        text.resize(got);
        *bytes = std::move(text);
    }
    close(fd);
    return status;
}

// "Local:<file>;<address>;<length>" (both hexadecimal, with or without 0x): the bytes in the
// device's memory.
int ReadLocal(const KxArvPort& port, const std::string& rest, std::string* name, std::string* bytes) {
    size_t a = rest.find(';'), b = a == std::string::npos ? a : rest.find(';', a + 1);
    if (b == std::string::npos) return KXCC_E_NOT_SUPPORTED;
    *name = rest.substr(0, a);
    const std::string addressText = rest.substr(a + 1, b - a - 1), lengthText = rest.substr(b + 1);
    if (addressText.empty() || lengthText.empty() ||
        !std::isxdigit(static_cast<unsigned char>(addressText[0])) ||
        !std::isxdigit(static_cast<unsigned char>(lengthText[0])))
        return KXCC_E_NOT_SUPPORTED;
    char* end = nullptr;
    errno = 0;
    const uint64_t address = std::strtoull(addressText.c_str(), &end, 16);
    if (*end != '\0' || errno != 0) return KXCC_E_NOT_SUPPORTED;
    const uint64_t length = std::strtoull(lengthText.c_str(), &end, 16);
    if (*end != '\0' || errno != 0 || length == 0 || length > kMaxDescription) return KXCC_E_NOT_SUPPORTED;
    bytes->assign(static_cast<size_t>(length), '\0');
    return port.read(port.user, address, &(*bytes)[0], bytes->size());
}

// The first file of a zipped description, within the size bound.
int Unzip(const std::string& zipped, std::string* xml) {
    ArvZip* zip = arv_zip_new(zipped.data(), zipped.size());
    if (zip == nullptr) return KXCC_E_NOT_SUPPORTED;
    int status = KXCC_E_NOT_SUPPORTED;
    const GSList* files = arv_zip_get_file_list(zip);
    if (files != nullptr) {
        ArvZipFile* file = static_cast<ArvZipFile*>(files->data);
        const char* name = arv_zip_file_get_name(file);
        if (name != nullptr && arv_zip_file_get_uncompressed_size(file) <= kMaxDescription) {
            size_t size = 0;
            void* data = arv_zip_get_file(zip, name, &size);
            if (data != nullptr && size > 0 && size <= kMaxDescription) {
                xml->assign(static_cast<const char*>(data), size);
                status = KXCC_OK;
            }
            g_free(data);
        }
    }
    arv_zip_free(zip);
    return status;
}

// The description the URL names: "Local:" in the device's memory or "File:" on this host, zipped
// when its file name ends in .zip; a schema version after '?' is not needed to read it.
int ReadDescription(const KxArvPort& port, const std::string& fullUrl, std::string* xml) {
    const std::string url = fullUrl.substr(0, fullUrl.find('?'));
    std::string name, bytes;
    int status = KXCC_E_NOT_SUPPORTED;
    if (Lower(url.substr(0, 6)) == "local:") {
        status = ReadLocal(port, url.substr(6), &name, &bytes);
    } else if (Lower(url.substr(0, 5)) == "file:") {
        name = url.substr(5);
        if (name.compare(0, 3, "///") == 0) name = name.substr(2);
        status = ReadFile(name, &bytes);
    } else {
        std::fprintf(
            stderr,
            "KxCameraControl: a device's description at \"%s\" cannot be read: only Local: and File: are\n",
            fullUrl.c_str());
        return KXCC_E_NOT_SUPPORTED;
    }
    if (status != KXCC_OK) return status;
    if (EndsWith(name, ".zip")) {
        if ((status = Unzip(bytes, xml)) != KXCC_OK)
            std::fprintf(stderr,
                         "KxCameraControl: the device's zipped description at \"%s\" cannot be unzipped\n",
                         fullUrl.c_str());
        return status;
    }
    bytes.resize(strnlen(bytes.data(), bytes.size()));  // the memory may pad it with zeros
    *xml = std::move(bytes);
    return KXCC_OK;
}

int OpenPortWith(const KxArvPort& port, const char* url, KxArvDevice** out);

}  // namespace

namespace kxarv {

GQuark PortErrorQuark() {
    return g_quark_from_static_string("kx-arv-port-error");
}

int OpenPort(const KxArvPort* port, const char* url, KxArvDevice** out) {
    if (port == nullptr || port->read == nullptr || port->write == nullptr || url == nullptr ||
        out == nullptr)
        return KXCC_E_PARAMETER;
    try {
        return OpenPortWith(*port, url, out);
    } catch (const std::bad_alloc&) {
        return KXCC_E_RESOURCE;
    } catch (const std::length_error&) {
        return KXCC_E_RESOURCE;
    }
}

}  // namespace kxarv

namespace {

int OpenPortWith(const KxArvPort& portIn, const char* url, KxArvDevice** out) {
    const KxArvPort* port = &portIn;
    std::string xml;
    if (int status = ReadDescription(*port, url, &xml)) return status;
    if (xml.empty()) return KXCC_E_NOT_SUPPORTED;
    PortDevice* self = static_cast<PortDevice*>(g_object_new(PortDeviceType(), nullptr));
    self->port = *port;
    self->xml = static_cast<char*>(g_malloc(xml.size() + 1));
    std::memcpy(self->xml, xml.data(), xml.size());
    self->xml[xml.size()] = '\0';
    self->xmlSize = xml.size();
    ArvDevice* device = ARV_DEVICE(self);
    self->gc = arv_gc_new(device, self->xml, self->xmlSize);
    if (self->gc == nullptr || arv_gc_get_node(self->gc, "Root") == nullptr) {
        std::fprintf(stderr,
                     "KxCameraControl: the device's description at \"%s\" is no GenICam description\n", url);
        g_object_unref(device);
        return KXCC_E_NOT_SUPPORTED;
    }
    // Values out of range and writes to read-only nodes are refused, as by every other camera.
    arv_device_set_range_check_policy(device, ARV_RANGE_CHECK_POLICY_ENABLE);
    arv_device_set_access_check_policy(device, ARV_ACCESS_CHECK_POLICY_ENABLE);
    auto* d = new KxArvDevice;
    d->device = device;
    d->id = url;
    *out = d;
    return KXCC_OK;
}

}  // namespace
