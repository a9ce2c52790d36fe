// Device files of a backend device, through the GenICam file access nodes of its description
// (FileSelector, FileOperationSelector, FileOpenMode, FileAccessOffset, FileAccessLength,
// FileAccessBuffer, FileOperationExecute, FileOperationStatus, FileOperationResult, FileSize): the
// file opened, moved in chunks of the buffer's length, and closed, with the handle's progress as a
// virtual camera's transfer reports it. A device without those nodes answers KXCC_E_NOT_SUPPORTED.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/host_file.h"
#include "external/backend_access.h"
#include "files/storage.h"

namespace kxemu {
namespace {

using external::Use;

// The largest device file read, and the largest buffer a chunk goes through.
constexpr int64_t kMaxFile = 64 << 20;
constexpr uint32_t kMaxChunk = 1 << 20;

class FileProtocol {
  public:
    FileProtocol(BackendDevice& b, FileTransfer& progress) : b_(b), progress_(progress) {}

    // Opens `file` (an entry of FileSelector) in `mode` ("Read" or "Write").
    int Open(const char* file, const char* mode) {
        KxArvNode selector;
        if (Read("FileSelector", &selector) != KXCC_OK || selector.interfaceType != KXCC_XML_IENUMERATION)
            return KXCC_E_NOT_SUPPORTED;
        bool known = false;
        for (uint32_t i = 0; i < selector.entryCount; ++i)
            known = known || std::strcmp(selector.entries[i].symbolic, file) == 0;
        if (!known) return KXCC_E_NOT_FOUND;
        uint32_t length = 0;
        if (int status = b_.module().readRegister(b_.get(), "FileAccessBuffer", nullptr, 0, &length))
            return status == KXCC_E_NOT_FOUND ? KXCC_E_NOT_SUPPORTED : status;
        if (length == 0) return KXCC_E_NOT_SUPPORTED;
        chunk_ = std::min(length, kMaxChunk);
        if (int status = SetEnum("FileSelector", file)) return status;
        if (int status = SetEnum("FileOpenMode", mode)) return status;
        if (int status = Execute("Open")) return status;
        open_ = true;
        return KXCC_OK;
    }

    ~FileProtocol() {
        if (open_) Execute("Close");
    }

    // The whole file, of the size the device states.
    int ReadAll(std::vector<uint8_t>* out) {
        int64_t size = 0;
        if (int status = GetInt("FileSize", &size)) return status;
        if (size < 0 || size > kMaxFile) return KXCC_E_NOT_SUPPORTED;
        out->assign(static_cast<size_t>(size), 0);
        progress_.total = size;
        for (int64_t done = 0; done < size;) {
            const uint32_t ask = static_cast<uint32_t>(std::min<int64_t>(chunk_, size - done));
            int64_t got = 0;
            if (int status = Move("Read", done, ask, &got)) return status;
            if (got <= 0 || got > ask) return KXCC_E_IO;  // no progress, or more than asked
            uint32_t length = 0;
            if (int status = b_.module().readRegister(b_.get(), "FileAccessBuffer", out->data() + done,
                                                      static_cast<uint32_t>(got), &length))
                return status;
            done += got;
            progress_.completed = done;
        }
        return KXCC_OK;
    }

    int WriteAll(const uint8_t* data, size_t size) {
        progress_.total = static_cast<int64_t>(size);
        for (size_t done = 0; done < size;) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk_, size - done));
            if (int status = b_.module().writeRegister(b_.get(), "FileAccessBuffer", data + done, n))
                return status;
            int64_t got = 0;
            if (int status = Move("Write", static_cast<int64_t>(done), n, &got)) return status;
            if (got != n) return KXCC_E_IO;  // the device took less than the chunk: its file is full
            done += n;
            progress_.completed = static_cast<int64_t>(done);
        }
        return KXCC_OK;
    }

  private:
    int Read(const char* name, KxArvNode* node) { return b_.module().readNode(b_.get(), name, node); }

    int GetInt(const char* name, int64_t* v) {
        KxArvNode n;
        if (int status = Read(name, &n)) return status;
        if (n.accessMode != KXCC_XML_ACCESS_RO && n.accessMode != KXCC_XML_ACCESS_RW)
            return KXCC_E_ACCESS_MODE;
        *v = n.intValue;
        return KXCC_OK;
    }

    int SetInt(const char* name, int64_t v) {
        KxArvWrite w{};
        w.kind = KXARV_WRITE_INT;
        w.intValue = v;
        return b_.WriteNode(name, w);
    }

    int SetEnum(const char* name, const char* entry) {
        KxArvWrite w{};
        w.kind = KXARV_WRITE_ENUM_SYMBOLIC;
        w.text = entry;
        return b_.WriteNode(name, w);
    }

    // Runs an operation on the open file; KXCC_E_IO when the device reports that it failed.
    int Execute(const char* operation) {
        if (int status = SetEnum("FileOperationSelector", operation)) return status;
        KxArvWrite w{};
        w.kind = KXARV_WRITE_EXECUTE;
        if (int status = b_.WriteNode("FileOperationExecute", w)) return status;
        KxArvNode result;
        if (int status = Read("FileOperationStatus", &result)) return status;
        for (uint32_t i = 0; i < result.entryCount; ++i)
            if (result.entries[i].value == result.intValue)
                return std::strcmp(result.entries[i].symbolic, "Success") == 0 ? KXCC_OK : KXCC_E_IO;
        return KXCC_E_IO;
    }

    // One chunk's read or write at `offset`; *moved is the device's FileOperationResult.
    int Move(const char* operation, int64_t offset, uint32_t length, int64_t* moved) {
        if (int status = SetInt("FileAccessOffset", offset)) return status;
        if (int status = SetInt("FileAccessLength", length)) return status;
        if (int status = Execute(operation)) return status;
        return GetInt("FileOperationResult", moved);
    }

    BackendDevice& b_;
    FileTransfer& progress_;
    uint32_t chunk_ = 0;
    bool open_ = false;
};

// Runs `f(protocol)` on the open file `name` of a controlling handle, one transfer at a time.
template <typename F>
int WithFile(void* h, const char* name, const char* mode, F&& f) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<FileTransfer> progress;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(h);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        if (!r->transfer) r->transfer = std::make_shared<FileTransfer>();
        progress = r->transfer;
    }
    // The protocol writes the file nodes, which a monitor may not.
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        if (monitor) return KXCC_E_ACCESS_DENIED;
        if (progress->running.exchange(true)) return KXCC_E_CALL_ORDER;
        progress->completed = 0;
        progress->total = 0;
        int status = KXCC_OK;
        {
            FileProtocol file(b, *progress);
            status = file.Open(name, mode);
            if (status == KXCC_OK) status = f(file);
        }
        progress->running = false;
        return status;
    });
}

}  // namespace

namespace backend {

int KX_CC_FileAccessRead(void* h, const KX_CC_FILE_ACCESS* access) {
    if (access == nullptr || access->userFileName == nullptr) return KXCC_E_PARAMETER;
    std::vector<uint8_t> bytes;
    if (int status =
            WithFile(h, access->devFileName, "Read", [&](FileProtocol& f) { return f.ReadAll(&bytes); }))
        return status;
    return WriteHostFile(access->userFileName, bytes.data(), bytes.size());
}

int KX_CC_FileAccessWrite(void* h, const KX_CC_FILE_ACCESS* access) {
    if (access == nullptr || access->userFileName == nullptr) return KXCC_E_PARAMETER;
    std::vector<uint8_t> bytes;
    if (int status = ReadHostFile(access->userFileName, static_cast<size_t>(kMaxFile), &bytes)) return status;
    return WithFile(h, access->devFileName, "Write",
                    [&](FileProtocol& f) { return f.WriteAll(bytes.data(), bytes.size()); });
}

int KX_CC_FileAccessReadEx(void* h, KX_CC_FILE_ACCESS_EX* access) {
    if (access == nullptr || (access->userFileData == nullptr && access->pFileBufSize != 0))
        return KXCC_E_PARAMETER;
    std::vector<uint8_t> bytes;
    if (int status =
            WithFile(h, access->devFileName, "Read", [&](FileProtocol& f) { return f.ReadAll(&bytes); }))
        return status;
    access->pFileBufLen = static_cast<uint32_t>(bytes.size());  // also the size a buffer needs
    if (bytes.size() > access->pFileBufSize) return KXCC_E_BUFFER_TOO_SMALL;
    if (!bytes.empty()) std::memcpy(access->userFileData, bytes.data(), bytes.size());
    return KXCC_OK;
}

int KX_CC_FileAccessWriteEx(void* h, const KX_CC_FILE_ACCESS_EX* access) {
    if (access == nullptr || access->pFileBufLen > access->pFileBufSize ||
        (access->userFileData == nullptr && access->pFileBufLen != 0))
        return KXCC_E_PARAMETER;
    return WithFile(h, access->devFileName, "Write",
                    [&](FileProtocol& f) { return f.WriteAll(access->userFileData, access->pFileBufLen); });
}

}  // namespace backend
}  // namespace kxemu
