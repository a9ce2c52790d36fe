#include "interfaces/gentl_device.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "acquisition/pattern.h"
#include "features/remote_nodes.h"

namespace kxemu {
namespace {

// A GenTL record's text (64 bytes, NUL-terminated) into a device record's field, cut at its width.
template <size_t N>
void Put(char (&field)[N], const char (&text)[64]) {
    std::memcpy(field, text, std::min(N, strnlen(text, sizeof text)));
}

// The GenTL record as the device list's record, in the layout its transport-layer type has; a
// record of no layout for another type.
Device DeviceOf(const KX_GENTL_DEV_INFO& g) {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
    std::string type(g.TLType, strnlen(g.TLType, sizeof g.TLType));
    if (type == TLTypeGEVName) {
        r.transportLayerType = KXCC_TLAYER_GIGE;
        KX_GIGE_DEVICE_INFO& x = r.gigEInfo;
        Put(x.manufacturerName, g.vendorName);
        Put(x.modelName, g.modelName);
        Put(x.deviceVersion, g.deviceVersion);
        Put(x.serialNumber, g.serialNumber);
        Put(x.userDefinedName, g.userDefinedName);
        Put(x.manufacturerSpecificInfo, g.deviceID);
    } else if (type == TLTypeU3VName) {
        r.transportLayerType = KXCC_TLAYER_USB3;
        KX_USB3_DEVICE_INFO& x = r.usb3VInfo;
        Put(x.vendorName, g.vendorName);
        Put(x.manufacturerName, g.vendorName);
        Put(x.modelName, g.modelName);
        Put(x.deviceVersion, g.deviceVersion);
        Put(x.serialNumber, g.serialNumber);
        Put(x.userDefinedName, g.userDefinedName);
        Put(x.deviceGUID, g.deviceID);
    } else if (type == TLTypeCXPName) {
        r.transportLayerType = KXCC_TLAYER_FG_CXP;
        KX_CXP_DEVICE_INFO& x = r.cxpInfo;
        Put(x.interfaceID, g.interfaceID);
        Put(x.vendorName, g.vendorName);
        Put(x.modelName, g.modelName);
        Put(x.deviceVersion, g.deviceVersion);
        Put(x.serialNumber, g.serialNumber);
        Put(x.userDefinedName, g.userDefinedName);
        Put(x.DeviceID, g.deviceID);
    } else if (type == TLTypeCLName) {
        r.transportLayerType = KXCC_TLAYER_CAML;
        KX_CamL_DEV_INFO& x = r.camLinfo;
        Put(x.portID, g.deviceID);
        Put(x.modelName, g.modelName);
        Put(x.deviceVersion, g.deviceVersion);
        Put(x.manufacturerName, g.vendorName);
        Put(x.serialNumber, g.serialNumber);
    }
    return d;
}

class GenTLPort final : public Port {
  public:
    explicit GenTLPort(std::shared_ptr<GenTLSession> s) : s_(std::move(s)) {}

    int Read(uint64_t address, void* buffer, size_t size) override {
        size_t n = size;
        int status = StatusOf(s_->producer->gc().GCReadPort(s_->port, address, buffer, &n));
        return status != KXCC_OK || n == size ? status : KXCC_E_NOT_CONNECTED;
    }
    int Write(uint64_t address, const void* buffer, size_t size) override {
        size_t n = size;
        GC_ERROR error = s_->producer->gc().GCWritePort(s_->port, address, buffer, &n);
        if (error == GC_ERR_ACCESS_DENIED) return KXCC_E_ACCESS_MODE;  // the register cannot be written now
        int status = StatusOf(error);
        return status != KXCC_OK || n == size ? status : KXCC_E_NOT_CONNECTED;
    }

  private:
    std::shared_ptr<GenTLSession> s_;
};

// The description the port's URL names: "Local:<file>;<address>;<length>" in the device's
// registers (both hexadecimal), or "File:" a path on this host. Zipped descriptions and web
// addresses are not read.
int ReadDescription(GenTLSession& s, Port& port, std::string* xml) {
    std::string url;
    if (int status = Producer::Text(
            [&](char* b, size_t* n) { return s.producer->gc().GCGetPortURL(s.port, b, n); }, &url))
        return status;
    url = url.substr(0, url.find('?'));  // a schema version may follow
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    if (lower(url).compare(0, 5, "file:") == 0) {
        std::string path = url.substr(5);
        if (path.compare(0, 3, "///") == 0) path = path.substr(2);
        if (lower(path).size() > 4 && lower(path).compare(path.size() - 4, 4, ".zip") == 0)
            return KXCC_E_NOT_SUPPORTED;
        std::ifstream in(path, std::ios::binary);
        if (!in) return KXCC_E_NOT_FOUND;
        std::ostringstream text;
        text << in.rdbuf();
        *xml = text.str();
        return KXCC_OK;
    }
    if (lower(url).compare(0, 6, "local:") != 0) return KXCC_E_NOT_SUPPORTED;
    size_t a = url.find(';'), b = a == std::string::npos ? a : url.find(';', a + 1);
    if (b == std::string::npos) return KXCC_E_NOT_SUPPORTED;
    if (lower(url.substr(6, a - 6)).find(".zip") != std::string::npos) return KXCC_E_NOT_SUPPORTED;
    char* end = nullptr;
    uint64_t address = std::strtoull(url.c_str() + a + 1, &end, 16);
    if (*end != ';') return KXCC_E_NOT_SUPPORTED;
    uint64_t length = std::strtoull(url.c_str() + b + 1, &end, 16);
    if (*end != '\0' || length == 0 || length > (64u << 20)) return KXCC_E_NOT_SUPPORTED;
    xml->assign(static_cast<size_t>(length), '\0');
    if (int status = port.Read(address, &(*xml)[0], xml->size())) return status;
    xml->resize(strnlen(xml->data(), xml->size()));
    return KXCC_OK;
}

// One grab's frames: the producer's data stream with buffers of the emulator's own, and the
// new-buffer event that tells of each filled one.
class GenTLFrames final : public FrameSource {
  public:
    GenTLFrames(std::shared_ptr<GenTLSession> s, std::shared_ptr<RemoteNodeMap> nodes)
        : producer_(s->producer), gc_(producer_->gc()), s_(std::move(s)), nodes_(std::move(nodes)) {}
    ~GenTLFrames() override { Finish(); }

    int Start(uint32_t count) {
        std::string id;
        if (int status = Producer::Text(
                [&](char* b, size_t* n) { return gc_.DevGetDataStreamID(s_->device, 0, b, n); }, &id))
            return status;
        if (int status = StatusOf(gc_.DevOpenDataStream(s_->device, id.c_str(), &ds_))) return status;
        size_t payload = PayloadSize();
        if (payload == 0) return KXCC_E_NOT_SUPPORTED;
        memory_.assign(count == 0 ? 1 : count, std::vector<uint8_t>(payload));
        for (auto& m : memory_) {
            BUFFER_HANDLE b = nullptr;
            if (int status = StatusOf(gc_.DSAnnounceBuffer(ds_, m.data(), m.size(), nullptr, &b)))
                return status;
            buffers_.push_back(b);
            if (int status = StatusOf(gc_.DSQueueBuffer(ds_, b))) return status;
        }
        if (int status = StatusOf(gc_.GCRegisterEvent(ds_, EVENT_NEW_BUFFER, &event_))) return status;
        if (int status = StatusOf(gc_.DSStartAcquisition(ds_, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE)))
            return status;
        acquiring_ = true;
        int started = nodes_->Execute("AcquisitionStart");
        return started == KXCC_E_NOT_FOUND ? KXCC_OK : started;  // a device without the node streams at once
    }

    // The producer's buffers are announced once and requeued at once: each frame is copied out.
    bool Next(SourceFrame& frame) override {
        while (!interrupted_) {
            EVENT_NEW_BUFFER_DATA arrived{};
            size_t size = sizeof arrived;
            // A bounded wait as well as the kill: a producer's kill may end only a wait in progress.
            GC_ERROR error = gc_.EventGetData(event_, &arrived, &size, 200);
            if (error == GC_ERR_TIMEOUT) continue;
            if (error != GC_ERR_SUCCESS) return false;
            bool described = Describe(arrived.BufferHandle, frame.copy, frame.info);
            gc_.DSQueueBuffer(ds_, arrived.BufferHandle);
            frame.data = frame.copy.data();
            if (described) return true;
        }
        return false;
    }

    void Interrupt() override {
        interrupted_ = true;
        std::lock_guard<std::mutex> lock(closing_);
        if (event_ != nullptr) gc_.EventKill(event_);
    }

    // Closes the stream and lets go of the device, so that a closed handle leaves it free for
    // another even while this grab's record is kept.
    void Finish() override {
        std::lock_guard<std::mutex> lock(closing_);
        if (ds_ != nullptr) {
            if (acquiring_) {
                nodes_->Execute("AcquisitionStop");
                gc_.DSStopAcquisition(ds_, ACQ_STOP_FLAGS_KILL);
            }
            gc_.DSFlushQueue(ds_, ACQ_QUEUE_ALL_DISCARD);
            for (BUFFER_HANDLE b : buffers_) gc_.DSRevokeBuffer(ds_, b, nullptr, nullptr);
            if (event_ != nullptr) gc_.GCUnregisterEvent(ds_, EVENT_NEW_BUFFER);
            gc_.DSClose(ds_);
        }
        ds_ = nullptr;
        event_ = nullptr;
        nodes_.reset();
        s_.reset();
    }

  private:
    size_t PayloadSize() {
        uint64_t v = 0;
        if (StreamNumber(STREAM_INFO_PAYLOAD_SIZE, &v) && v != 0) return static_cast<size_t>(v);
        KXCC_INTVALUE node{};
        return nodes_->GetInt("PayloadSize", &node) == KXCC_OK ? static_cast<size_t>(node.curValue) : 0;
    }

    // A number the producer answers in any of the standard's integer types.
    template <typename Query>
    static bool Number(Query&& query, uint64_t* v) {
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        uint8_t bytes[8] = {};
        size_t size = sizeof bytes;
        if (query(&type, bytes, &size) != GC_ERR_SUCCESS || size > 8) return false;
        uint64_t raw = 0;
        std::memcpy(&raw, bytes, size);  // little-endian targets: the low bytes come first
        *v = raw;
        return type != INFO_DATATYPE_STRING && type != INFO_DATATYPE_BUFFER;
    }
    bool StreamNumber(STREAM_INFO_CMD cmd, uint64_t* v) {
        return Number([&](INFO_DATATYPE* t, void* b, size_t* n) { return gc_.DSGetInfo(ds_, cmd, t, b, n); },
                      v);
    }
    uint64_t BufferNumber(BUFFER_HANDLE buffer, BUFFER_INFO_CMD cmd) {
        uint64_t v = 0;
        Number([&](INFO_DATATYPE* t, void* b,
                   size_t* n) { return gc_.DSGetBufferInfo(ds_, buffer, cmd, t, b, n); },
               &v);
        return v;
    }

    // The frame in `buffer` as the emulator's frames are: bytes for every pixel of its format and
    // a frame record; false for a buffer that is not one of this grab's.
    bool Describe(BUFFER_HANDLE buffer, std::vector<uint8_t>& data, KX_FRAME_OUT_INFO& info) {
        const uint8_t* base = nullptr;
        for (size_t i = 0; i < buffers_.size(); ++i)
            if (buffers_[i] == buffer) base = memory_[i].data();
        if (base == nullptr) return false;
        size_t size = memory_.front().size();
        size_t filled = std::min<size_t>(BufferNumber(buffer, BUFFER_INFO_SIZE_FILLED), size);
        uint32_t width = static_cast<uint32_t>(BufferNumber(buffer, BUFFER_INFO_WIDTH));
        uint32_t height = static_cast<uint32_t>(BufferNumber(buffer, BUFFER_INFO_HEIGHT));
        int64_t format = static_cast<int64_t>(BufferNumber(buffer, BUFFER_INFO_PIXELFORMAT));
        uint64_t frame = BufferNumber(buffer, BUFFER_INFO_FRAMEID);
        uint64_t stamp = BufferNumber(buffer, BUFFER_INFO_TIMESTAMP);
        // A frame the emulator can convert holds all its pixels; a short one is padded with zeros.
        size_t whole = IsSupportedFormat(format) ? BytesPerFrame(format, width, height) : filled;
        data.assign(base, base + std::min(filled, whole));
        data.resize(whole, 0);
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<uint16_t>(width);
        info.height = static_cast<uint16_t>(height);
        info.ExtendWidth = width;
        info.ExtendHeight = height;
        info.pixelType = format;
        info.frameNum = static_cast<uint32_t>(frame);
        info.frameCounter = static_cast<uint32_t>(frame);
        info.devTimeStampHigh = static_cast<uint32_t>(stamp >> 32);
        info.devTimeStampLow = static_cast<uint32_t>(stamp);
        info.frameLen = static_cast<uint32_t>(whole);
        info.lostPacket = BufferNumber(buffer, BUFFER_INFO_IS_INCOMPLETE) != 0 ? 1 : 0;
        return true;
    }

    const std::shared_ptr<Producer> producer_;  // outlives the session, for the calls that close
    const Producer::Functions& gc_;
    std::shared_ptr<GenTLSession> s_;
    std::shared_ptr<RemoteNodeMap> nodes_;  // its port holds the session too
    std::mutex closing_;                    // Interrupt, on any thread, against Finish
    DS_HANDLE ds_ = nullptr;
    EVENT_HANDLE event_ = nullptr;
    bool acquiring_ = false;
    std::vector<std::vector<uint8_t>> memory_;
    std::vector<BUFFER_HANDLE> buffers_;
    std::atomic<bool> interrupted_{false};
};

DEVICE_ACCESS_FLAGS AccessFlags(uint32_t mode) {
    switch (mode) {
        case KXCC_ACCESS_EXCLUSIVE:
            return DEVICE_ACCESS_EXCLUSIVE;
        case KXCC_ACCESS_CONTROL:
            return DEVICE_ACCESS_CONTROL;
        case KXCC_ACCESS_MONITOR:
            return DEVICE_ACCESS_READONLY;
        default:
            return DEVICE_ACCESS_UNKNOWN;
    }
}

}  // namespace

GenTLSession::~GenTLSession() {
    producer->gc().DevClose(device);
}

GenTLDevice::GenTLDevice(std::shared_ptr<Producer> producer, IF_HANDLE iface, const KX_GENTL_DEV_INFO& record)
    : producer_(std::move(producer)),
      iface_(iface),
      id_(record.deviceID, strnlen(record.deviceID, sizeof record.deviceID)) {
    device = DeviceOf(record);
}

int GenTLDevice::Open(uint32_t accessMode) {
    DEVICE_ACCESS_FLAGS flags = AccessFlags(accessMode);
    if (flags == DEVICE_ACCESS_UNKNOWN) return KXCC_E_PARAMETER;
    DEV_HANDLE opened = nullptr;
    if (int status = StatusOf(producer_->gc().IFOpenDevice(iface_, id_.c_str(), flags, &opened)))
        return status;
    auto session = std::make_shared<GenTLSession>(producer_, opened);
    if (int status = StatusOf(producer_->gc().DevGetPort(opened, &session->port))) return status;
    auto port = std::make_shared<GenTLPort>(session);
    std::string xml;
    if (int status = ReadDescription(*session, *port, &xml)) return status;
    int status = KXCC_OK;
    std::shared_ptr<RemoteNodeMap> nodes = RemoteNodeMap::Build(std::move(xml), port, &status);
    if (!nodes) return status;
    session_ = std::move(session);
    nodes_ = std::move(nodes);
    return KXCC_OK;
}

void GenTLDevice::Close() {
    nodes_.reset();
    session_.reset();  // the device closes when a grab that still ends lets go of it too
}

int GenTLDevice::StartFrames(uint32_t buffers, std::shared_ptr<FrameSource>* source) {
    if (!session_) return KXCC_E_CALL_ORDER;
    auto frames = std::make_shared<GenTLFrames>(session_, nodes_);
    if (int status = frames->Start(buffers)) return status;  // what it opened closes with it
    *source = std::move(frames);
    return KXCC_OK;
}

}  // namespace kxemu
