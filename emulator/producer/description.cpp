// The emulated cameras: what the system lists, their register space and the GenICam XML that
// describes it. The XML uses direct registers with pValue links only, no formulas.
#include <cstdio>

#include "model.h"

namespace kxprod {
namespace {

// One register a consumer may write. WriteRemote looks the write up here by its start address, so
// a register without an entry can be read but not written.
struct Writable {
    uint32_t address;
    // The exact size a write must have, and also the number of bytes that `valid` may read from
    // the consumer's buffer.
    uint32_t length;
    // Set for the registers that Payload() is computed from, so that the frame size can't change
    // in the middle of an acquisition.
    bool lockedWhileAcquiring;
    // A plain function pointer, so the table's lambdas can't capture anything: a check sees the
    // new value alone, not the camera's other registers.
    bool (*valid)(const uint8_t* value);
};

// Copies rather than casts, because a consumer's buffer or a register offset need not be aligned
// for the type. The bytes are taken in host order, which agrees with the XML's LittleEndian on a
// little-endian host.
uint32_t AsU32(const uint8_t* v) {
    uint32_t x;
    std::memcpy(&x, v, 4);
    return x;
}
double AsF64(const uint8_t* v) {
    double x;
    std::memcpy(&x, v, 8);
    return x;
}

// The ranges repeat the Min, Max and Inc of the XML below and must change together with them: a
// width of 644 lies within 16 to 1280 but is refused, as 644 % 8 is 4. A NaN frame rate or
// exposure fails both comparisons and is refused too. The three command registers take only 1,
// their CommandValue in the XML.
const Writable kWritable[] = {
    {kUserId, 16, false, [](const uint8_t*) { return true; }},
    {kWidth, 4, true,
     [](const uint8_t* v) { return AsU32(v) >= 16 && AsU32(v) <= 1280 && AsU32(v) % 8 == 0; }},
    {kHeight, 4, true,
     [](const uint8_t* v) { return AsU32(v) >= 8 && AsU32(v) <= 960 && AsU32(v) % 2 == 0; }},
    {kPixelFormat, 4, true, [](const uint8_t* v) { return AsU32(v) == kMono8 || AsU32(v) == kRgb8; }},
    {kFrameRate, 8, false, [](const uint8_t* v) { return AsF64(v) >= 1.0 && AsF64(v) <= 1000.0; }},
    {kExposure, 8, false, [](const uint8_t* v) { return AsF64(v) >= 10.0 && AsF64(v) <= 1e6; }},
    {kReverse, 4, false, [](const uint8_t* v) { return AsU32(v) <= 3; }},
    {kTriggerMode, 4, false, [](const uint8_t* v) { return AsU32(v) <= 1; }},
    {kTriggerSoftware, 4, false, [](const uint8_t* v) { return AsU32(v) == 1; }},
    {kAcquisitionStart, 4, false, [](const uint8_t* v) { return AsU32(v) == 1; }},
    {kAcquisitionStop, 4, false, [](const uint8_t* v) { return AsU32(v) == 1; }},
};

// Copies at most `width` bytes and no terminating zero, so a text that fills its field has none. A
// shorter one ends in the zeros already there: "GT0001" leaves ten in a 16-byte field. Old bytes
// are not cleared, so this suits only registers still zero.
void PutText(std::array<uint8_t, kRegisterBytes>& regs, uint32_t at, size_t width, const char* text) {
    std::memcpy(regs.data() + at, text, strnlen(text, width));
}

// Addresses, lengths and limits are literal text here, so nothing ties them to the Register enum
// or kWritable at compile time: moving a register means changing all three. ReverseX and ReverseY
// are bits 0 and 1 of the same register at 0x120, which is why its check accepts 0 to 3.
const char kXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- An emulated camera of the KxEmu GenTL producer: direct registers of the remote device port. -->
<RegisterDescription ModelName="KxEmuCamera" VendorName="KxVision" ToolTip="Emulated camera of the KxEmu producer"
    StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    ProductGuid="6B58454D-5543-414D-0000-000000000001" VersionGuid="6B58454D-5543-414D-0001-000000000001"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>DeviceControl</pFeature>
    <pFeature>ImageFormatControl</pFeature>
    <pFeature>AcquisitionControl</pFeature>
  </Category>
  <Category Name="DeviceControl" NameSpace="Standard">
    <pFeature>DeviceVendorName</pFeature>
    <pFeature>DeviceModelName</pFeature>
    <pFeature>DeviceSerialNumber</pFeature>
    <pFeature>DeviceVersion</pFeature>
    <pFeature>DeviceUserID</pFeature>
    <pFeature>DeviceTemperature</pFeature>
  </Category>
  <Category Name="ImageFormatControl" NameSpace="Standard">
    <pFeature>Width</pFeature>
    <pFeature>Height</pFeature>
    <pFeature>PixelFormat</pFeature>
    <pFeature>PayloadSize</pFeature>
    <pFeature>ReverseX</pFeature>
    <pFeature>ReverseY</pFeature>
  </Category>
  <Category Name="AcquisitionControl" NameSpace="Standard">
    <pFeature>AcquisitionStart</pFeature>
    <pFeature>AcquisitionStop</pFeature>
    <pFeature>AcquisitionFrameRate</pFeature>
    <pFeature>ExposureTime</pFeature>
    <pFeature>TriggerMode</pFeature>
    <pFeature>TriggerSoftware</pFeature>
  </Category>

  <StringReg Name="DeviceVendorName" NameSpace="Standard">
    <Address>0x000</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceModelName" NameSpace="Standard">
    <Address>0x020</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceSerialNumber" NameSpace="Standard">
    <Address>0x040</Address><Length>16</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <StringReg Name="DeviceVersion" NameSpace="Standard">
    <Address>0x050</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <String Name="DeviceUserID" NameSpace="Standard">
    <ToolTip>A name of the user's choice</ToolTip>
    <pValue>DeviceUserIDReg</pValue>
  </String>
  <StringReg Name="DeviceUserIDReg">
    <Address>0x070</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </StringReg>
  <FloatReg Name="DeviceTemperature" NameSpace="Standard">
    <Address>0x134</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess><Unit>C</Unit>
  </FloatReg>

  <Integer Name="Width" NameSpace="Standard">
    <ToolTip>Width of the image in pixels</ToolTip>
    <pValue>WidthReg</pValue><Min>16</Min><Max>1280</Max><Inc>8</Inc>
  </Integer>
  <IntReg Name="WidthReg">
    <Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Integer Name="Height" NameSpace="Standard">
    <ToolTip>Height of the image in pixels</ToolTip>
    <pValue>HeightReg</pValue><Min>8</Min><Max>960</Max><Inc>2</Inc>
  </Integer>
  <IntReg Name="HeightReg">
    <Address>0x104</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Enumeration Name="PixelFormat" NameSpace="Standard">
    <EnumEntry Name="Mono8"><Value>0x01080001</Value></EnumEntry>
    <EnumEntry Name="RGB8"><Value>0x02180014</Value></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>
  <IntReg Name="PixelFormatReg">
    <Address>0x108</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <IntReg Name="PayloadSize" NameSpace="Standard">
    <Address>0x10C</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Boolean Name="ReverseX" NameSpace="Standard">
    <pValue>ReverseXReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue>
  </Boolean>
  <MaskedIntReg Name="ReverseXReg">
    <Address>0x120</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Bit>0</Bit><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </MaskedIntReg>
  <Boolean Name="ReverseY" NameSpace="Standard">
    <pValue>ReverseYReg</pValue>
  </Boolean>
  <MaskedIntReg Name="ReverseYReg">
    <Address>0x120</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Bit>1</Bit><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </MaskedIntReg>

  <Command Name="AcquisitionStart" NameSpace="Standard">
    <pValue>AcquisitionStartReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="AcquisitionStartReg">
    <Address>0x12C</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  </IntReg>
  <Command Name="AcquisitionStop" NameSpace="Standard">
    <pValue>AcquisitionStopReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="AcquisitionStopReg">
    <Address>0x130</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  </IntReg>
  <Float Name="AcquisitionFrameRate" NameSpace="Standard">
    <pValue>AcquisitionFrameRateReg</pValue><Min>1</Min><Max>1000</Max><Unit>Hz</Unit>
  </Float>
  <FloatReg Name="AcquisitionFrameRateReg">
    <Address>0x110</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </FloatReg>
  <Float Name="ExposureTime" NameSpace="Standard">
    <pValue>ExposureTimeReg</pValue><Min>10</Min><Max>1000000</Max><Unit>us</Unit>
  </Float>
  <FloatReg Name="ExposureTimeReg">
    <Address>0x118</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Endianess>LittleEndian</Endianess>
  </FloatReg>
  <Enumeration Name="TriggerMode" NameSpace="Standard">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="On"><Value>1</Value></EnumEntry>
    <pValue>TriggerModeReg</pValue>
  </Enumeration>
  <MaskedIntReg Name="TriggerModeReg">
    <Address>0x124</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <LSB>0</LSB><MSB>7</MSB><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </MaskedIntReg>
  <Command Name="TriggerSoftware" NameSpace="Standard">
    <pValue>TriggerSoftwareReg</pValue><CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="TriggerSoftwareReg">
    <Address>0x128</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  </IntReg>

  <Port Name="Device" NameSpace="Standard"/>
</RegisterDescription>
)";

}  // namespace

// Built on the first call and constant from then on, so references and pointers to its entries
// stay valid while the program runs. Camera::entry and Interface::entry rely on that. The
// CoaXPress interface has an empty camera list on purpose, to give consumers an interface without
// devices.
const std::vector<InterfaceEntry>& Interfaces() {
    static const std::vector<InterfaceEntry> kInterfaces = {
        {"KxEmu-GEV-0",
         "KxEmu virtual GigE Vision interface",
         TLTypeGEVName,
         {{"KxEmu-GEV-0-Cam0", "KxVision", "KX-GT100M", "GT0001", "V1.0.0", "gentl-left"},
          {"KxEmu-GEV-0-Cam1", "KxVision", "KX-GT100C", "GT0002", "V1.0.0", "gentl-right"}}},
        {"KxEmu-U3V-0",
         "KxEmu virtual USB3 Vision interface",
         TLTypeU3VName,
         {{"KxEmu-U3V-0-Cam0", "KxVision", "KX-GU30M", "GU0001", "V1.1.0", "gentl-usb"}}},
        {"KxEmu-CXP-0", "KxEmu virtual CoaXPress interface, no camera connected", TLTypeCXPName, {}},
    };
    return kInterfaces;
}

// `regs` is zeroed before this body runs, which PutText needs, and registers not set here, such as
// the trigger mode and the reversal bits, start at 0. The values go in directly, without
// WriteRemote's checks, so they must be kept within kWritable's ranges by hand.
Camera::Camera(const CameraEntry& s) : entry(s) {
    PutText(regs, kVendorName, 32, s.vendor);
    PutText(regs, kModelName, 32, s.model);
    PutText(regs, kSerialNumber, 16, s.serial);
    PutText(regs, kVersion, 32, s.version);
    PutText(regs, kUserId, 16, s.userName);
    SetU32(kWidth, 640);
    SetU32(kHeight, 480);
    SetU32(kPixelFormat, kMono8);
    // Comes after width, height and pixel format because Payload() reads them back from the
    // registers: 640 * 480 * 1 = 307200 bytes for Mono8.
    SetU32(kPayloadSize, Payload());
    // The C++ types must match the register lengths: these two are 8-byte doubles, the temperature
    // a 4-byte float.
    double rate = 30.0, exposure = 5000.0;
    float temperature = 42.5f;
    std::memcpy(regs.data() + kFrameRate, &rate, 8);
    std::memcpy(regs.data() + kExposure, &exposure, 8);
    std::memcpy(regs.data() + kTemperature, &temperature, 4);
}

// The offset is not checked here or in the two methods below; callers pass Register constants,
// which leave room for the value within kRegisterBytes.
uint32_t Camera::U32(uint32_t at) const {
    return AsU32(regs.data() + at);
}

double Camera::F64(uint32_t at) const {
    return AsF64(regs.data() + at);
}

void Camera::SetU32(uint32_t at, uint32_t v) {
    std::memcpy(regs.data() + at, &v, 4);
}

// Serves two separate ranges: the registers from 0 and the XML from kXmlAddress. A read must fit
// wholly into one of them; it is never cut short. Within the registers it may start anywhere and
// span several, unlike a write.
GC_ERROR ReadRemote(const Camera& c, uint64_t address, void* buffer, size_t size) {
    const std::string& xml = DeviceXml();
    // The first comparison catches a sum that wraps around: address 0xFFFFFFFFFFFFFFF0 with size
    // 0x20 would give 0x10 and pass the second one alone. Four bytes at 0x1FC end exactly at 0x200
    // and are served; at 0x1FE they are not.
    if (address + size >= address && address + size <= kRegisterBytes) {
        std::memcpy(buffer, c.regs.data() + address, size);
        return GC_ERR_SUCCESS;
    }
    // Compares by subtraction so that no sum can overflow. The order matters: the first two tests
    // ensure that neither difference goes below zero.
    if (address >= kXmlAddress && address - kXmlAddress <= xml.size() &&
        size <= xml.size() - (address - kXmlAddress)) {
        std::memcpy(buffer, xml.data() + (address - kXmlAddress), size);
        return GC_ERR_SUCCESS;
    }
    return Fail(GC_ERR_INVALID_ADDRESS, "no register there");
}

// Checks size, then value, then the acquisition lock, and changes the camera only after all three
// pass. `*commands` ends up true only for an accepted command register, which tells the caller
// that there is something to act on beyond stored bytes.
GC_ERROR WriteRemote(Camera& c, uint64_t address, const void* buffer, size_t size, bool* commands) {
    *commands = false;
    for (const Writable& w : kWritable) {
        if (w.address != address) continue;
        // Must precede the value check, which reads the register's full length from the buffer: a
        // 4-byte write to the 8-byte frame rate would otherwise be read past its end.
        if (w.length != size) return Fail(GC_ERR_INVALID_PARAMETER, "a register is written whole");
        auto v = static_cast<const uint8_t*>(buffer);
        if (!w.valid(v)) return Fail(GC_ERR_INVALID_VALUE, "value out of the register's range");
        // Tested after the value, so during acquisition a width of 644 answers
        // GC_ERR_INVALID_VALUE and one of 648 GC_ERR_ACCESS_DENIED.
        if (w.lockedWhileAcquiring && c.acquiring)
            return Fail(GC_ERR_ACCESS_DENIED, "locked while acquiring");
        // Command registers act without storing the written 1, so they still read as 0 afterwards.
        // Starting twice, or stopping while idle, succeeds and is reported as a command again.
        switch (w.address) {
            case kAcquisitionStart:
                c.acquiring = true;
                break;
            case kAcquisitionStop:
                c.acquiring = false;
                break;
            // Nothing changes in the camera; the trigger reaches the caller through `*commands`
            // alone, whatever the trigger mode is.
            case kTriggerSoftware:
                break;
            default:
                std::memcpy(c.regs.data() + address, v, size);
                // Recomputed after any stored write, which keeps the read-only payload size in
                // step with the format: switching 640 x 480 from Mono8 to RGB8 takes it from
                // 307200 to 921600.
                c.SetU32(kPayloadSize, c.Payload());
                return GC_ERR_SUCCESS;
        }
        *commands = true;
        return GC_ERR_SUCCESS;
    }
    // Also reached for an address inside a writable register, such as 0x102 in the width, since
    // only start addresses match. The XML's range falls through to the error below.
    if (address < kRegisterBytes) return Fail(GC_ERR_ACCESS_DENIED, "read-only register");
    return Fail(GC_ERR_INVALID_ADDRESS, "no register there");
}

// A single copy for both ReadRemote and DeviceXmlUrl, so the length announced is the length that
// can be read. It doesn't count the literal's terminating zero.
const std::string& DeviceXml() {
    static const std::string xml(kXml);
    return xml;
}

// Gives name, address and length, the last two in hexadecimal without a prefix:
// "Local:KxEmuCamera.xml;10000;" and then the XML's size. Reading that many bytes at that address
// through ReadRemote yields the whole description.
std::string DeviceXmlUrl() {
    char url[96];
    std::snprintf(url, sizeof url, "Local:%s;%llx;%zx", kDeviceXmlName,
                  static_cast<unsigned long long>(kXmlAddress), DeviceXml().size());
    return url;
}

}  // namespace kxprod
