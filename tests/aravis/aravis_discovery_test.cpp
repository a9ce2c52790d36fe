// What Aravis's GigE discovery lists through the SDK when the answer to a discovery is not a
// whole one: a responder of the test's own on loopback answers each discovery request as a case
// chooses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "aravis/aravis_support.h"
#include "kxcc.h"

namespace {

using namespace kxtest;
using namespace kxtest::aravis;

constexpr const char* kEnumSig = "(I)Ljava/util/ArrayList;";
constexpr uint16_t kGvcpPort = 3956;
constexpr uint16_t kDiscoveryCmd = 0x0002, kDiscoveryAck = 0x0003;
constexpr size_t kHeader = 8, kDescription = 0xF8;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v >> 16));
    Put16(b, at + 2, static_cast<uint16_t>(v));
}

// A whole discovery acknowledgement of a camera at 127.0.0.1 with serial number `serial`, cut
// to `length` bytes.
std::vector<uint8_t> DiscoveryAnswer(uint16_t request, const char* serial, size_t length) {
    std::vector<uint8_t> b(kHeader + kDescription, 0);
    Put16(b, 2, kDiscoveryAck);
    Put16(b, 4, static_cast<uint16_t>(kDescription));
    Put16(b, 6, request);
    uint8_t* d = b.data() + kHeader;
    Put32(b, kHeader + 0x00, 0x00020000u);  // GigE Vision 2.0
    Put32(b, kHeader + 0x08, 0x00000002u);  // MAC 00:02:...
    Put32(b, kHeader + 0x0C, 0x0A0B0C0Du);
    Put32(b, kHeader + 0x10, 0x00000007u);  // persistent, DHCP, link-local
    Put32(b, kHeader + 0x14, 0x00000006u);
    Put32(b, kHeader + 0x24, 0x7F000001u);  // 127.0.0.1
    Put32(b, kHeader + 0x34, 0xFF000000u);
    std::strcpy(reinterpret_cast<char*>(d + 0x48), "KxTest");
    std::strcpy(reinterpret_cast<char*>(d + 0x68), "Responder");
    std::strcpy(reinterpret_cast<char*>(d + 0xD8), serial);
    b.resize(length);
    return b;
}

// Answers every discovery request on the GVCP port with the first `length` bytes of a whole
// acknowledgement; any other command goes unanswered.
class Responder {
  public:
    explicit Responder(size_t length) : length_(length) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kGvcpPort);
        a.sin_addr.s_addr = htonl(INADDR_ANY);  // the namespace holds lo alone
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (bound_) thread_ = std::thread([this] { Serve(); });
    }
    ~Responder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool bound() const { return bound_; }
    unsigned answered() const { return answered_; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t in[1500];
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
            if (n < static_cast<ssize_t>(kHeader) || ((in[2] << 8) | in[3]) != kDiscoveryCmd) continue;
            std::vector<uint8_t> out = DiscoveryAnswer(static_cast<uint16_t>((in[6] << 8) | in[7]), "KXRESP", length_);
            sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
            ++answered_;
        }
    }

    size_t length_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> answered_{0};
    std::thread thread_;
};

class AravisDiscovery : public AravisTest {
  protected:
    void SetUp() override {
        AravisTest::SetUp();
        if (IsSkipped()) return;
        KxEmu_SetAravisListing(KXEMU_ARAVIS_GIGE | KXEMU_ARAVIS_ONLY);
    }

    // The serial numbers and addresses of the GigE cameras enumeration lists.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        jobject list = CallObject("KX_CC_EnumDevices", kEnumSig, jint{KXCC_TLAYER_GIGE});
        if (list == nullptr) return {"(no list)"};
        for (jint i = 0; i < ListSize(list); ++i) {
            jobject gige = Obj(ListGet(list, i), "gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;");
            out.push_back(Text(gige, "serialNumber") + "@" + Text(gige, "currentIp"));
        }
        return out;
    }
};

TEST_F(AravisDiscovery, AnAnswerWithoutItsDescriptionIsNoDevice) {
    struct Case {
        size_t length;
        std::vector<std::string> listed;
    } cases[] = {
        {kHeader, {}},                                          // the header alone
        {kHeader + kDescription, {"KXRESP@127.0.0.1"}},         // a whole answer is a camera
    };
    for (const Case& c : cases) {
        Responder responder(c.length);
        ASSERT_TRUE(responder.bound()) << "the GVCP port is taken";
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Listed(), c.listed) << c.length << " bytes, enumeration " << round + 1;
        }
        EXPECT_GT(responder.answered(), 0u) << "discovery never asked the responder";
    }
}

}  // namespace
