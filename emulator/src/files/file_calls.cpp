// The device's file store: whole files to and from the host's file system or a caller's buffer,
// moved in chunks on the calling thread, as a camera's file protocol does, so that the handle's
// progress advances while the call runs.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/dispatch.h"
#include "core/registry.h"
#include "core/host_file.h"
#include "files/storage.h"

namespace kxemu {
namespace {

constexpr size_t kChunk = 4096;
constexpr auto kChunkTime = std::chrono::microseconds(100);

enum class Direction { FromDevice, ToDevice };

// A transfer of one file of an open handle, from its start under the registry's lock until it
// ends and lets the handle start another.
class Transfer {
  public:
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (progress_) progress_->running = false;
    }

    int Begin(void* h, const char* name, Direction direction) {
        if (name == nullptr) return KXCC_E_PARAMETER;
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = nullptr;
        Device* d = nullptr;
        if (int status = registry.FindUsable(h, &r, &d)) return status;
        if (r->state == HandleState::Created) return KXCC_E_CALL_ORDER;
        if (direction == Direction::ToDevice && r->accessMode == KXCC_ACCESS_MONITOR)
            return KXCC_E_ACCESS_DENIED;
        storage_ = StorageOf(*d);
        {
            std::lock_guard<std::mutex> lock(storage_->mutex);
            auto it = storage_->files.find(name);
            if (it == storage_->files.end()) return KXCC_E_NOT_FOUND;
            const DeviceFile& f = it->second;
            if (!(direction == Direction::FromDevice ? f.readable : f.writable)) return KXCC_E_ACCESS_MODE;
            capacity_ = f.capacity;
            if (direction == Direction::FromDevice) snapshot_ = f.bytes;
        }
        if (!r->transfer) r->transfer = std::make_shared<FileTransfer>();
        if (r->transfer->running) return KXCC_E_CALL_ORDER;  // one transfer per handle at a time
        progress_ = r->transfer;
        progress_->running = true;
        name_ = name;
        return KXCC_OK;
    }

    // The file as the device holds it, read when the transfer began.
    const std::vector<uint8_t>& Contents() const { return snapshot_; }
    size_t Capacity() const { return capacity_; }

    void Move(const uint8_t* from, uint8_t* to, size_t size) {
        progress_->completed = 0;
        progress_->total = static_cast<int64_t>(size);
        for (size_t done = 0; done < size;) {
            size_t n = std::min(kChunk, size - done);
            std::memcpy(to + done, from + done, n);
            done += n;
            progress_->completed = static_cast<int64_t>(done);
            std::this_thread::sleep_for(kChunkTime);
        }
    }

    // Writes `bytes` into the device's file, after moving them there.
    void Store(const uint8_t* bytes, size_t size) {
        std::vector<uint8_t> received(size);
        Move(bytes, received.data(), size);
        std::lock_guard<std::mutex> lock(storage_->mutex);
        storage_->files[name_].bytes = std::move(received);  // the device takes a file whole
    }

  private:
    std::shared_ptr<DeviceStorage> storage_;
    std::shared_ptr<FileTransfer> progress_;
    std::string name_;
    size_t capacity_ = 0;
    std::vector<uint8_t> snapshot_;
};

}  // namespace

namespace impl {

int KX_CC_FileAccessRead(void* h, const KX_CC_FILE_ACCESS* access) {
    if (access == nullptr || access->userFileName == nullptr) return KXCC_E_PARAMETER;
    Transfer t;
    if (int status = t.Begin(h, access->devFileName, Direction::FromDevice)) return status;
    std::vector<uint8_t> bytes(t.Contents().size());
    t.Move(t.Contents().data(), bytes.data(), bytes.size());
    return WriteHostFile(access->userFileName, bytes.data(), bytes.size());
}

int KX_CC_FileAccessWrite(void* h, const KX_CC_FILE_ACCESS* access) {
    if (access == nullptr || access->userFileName == nullptr) return KXCC_E_PARAMETER;
    Transfer t;
    if (int status = t.Begin(h, access->devFileName, Direction::ToDevice)) return status;
    std::vector<uint8_t> bytes;
    if (int status = ReadHostFile(access->userFileName, t.Capacity(), &bytes)) return status;
    t.Store(bytes.data(), bytes.size());
    return KXCC_OK;
}

int KX_CC_FileAccessReadEx(void* h, KX_CC_FILE_ACCESS_EX* access) {
    if (access == nullptr || (access->userFileData == nullptr && access->pFileBufSize != 0))
        return KXCC_E_PARAMETER;
    Transfer t;
    if (int status = t.Begin(h, access->devFileName, Direction::FromDevice)) return status;
    const std::vector<uint8_t>& file = t.Contents();
    access->pFileBufLen = static_cast<uint32_t>(file.size());  // also the size a buffer needs
    if (file.size() > access->pFileBufSize) return KXCC_E_BUFFER_TOO_SMALL;
    t.Move(file.data(), access->userFileData, file.size());
    return KXCC_OK;
}

int KX_CC_FileAccessWriteEx(void* h, const KX_CC_FILE_ACCESS_EX* access) {
    if (access == nullptr || access->pFileBufLen > access->pFileBufSize ||
        (access->userFileData == nullptr && access->pFileBufLen != 0))
        return KXCC_E_PARAMETER;
    Transfer t;
    if (int status = t.Begin(h, access->devFileName, Direction::ToDevice)) return status;
    if (access->pFileBufLen > t.Capacity()) return KXCC_E_PARAMETER;
    t.Store(access->userFileData, access->pFileBufLen);
    return KXCC_OK;
}

int KX_CC_GetFileAccessProgress(void* h, KX_CC_FILE_ACCESS_PROGRESS* progress) {
    if (progress == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<FileTransfer> transfer;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = nullptr;
        Device* d = nullptr;
        if (int status = registry.FindUsable(h, &r, &d)) return status;
        transfer = r->transfer;
    }
    std::memset(progress, 0, sizeof *progress);
    if (transfer) {
        progress->total = transfer->total;
        progress->completed = transfer->completed;
    }
    return KXCC_OK;
}

}  // namespace impl
}  // namespace kxemu
