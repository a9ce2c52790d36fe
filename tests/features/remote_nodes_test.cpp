// The GenICam interpreter that serves the node map of a device behind a GenTL producer, over a
// register space in memory: what it evaluates, the bytes it reads and writes, and the nodes it
// answers as not supported.
#include "features/remote_nodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/xml_reader.h"

namespace {

using kxemu::Port;
using kxemu::RemoteNodeMap;

// The device's registers as 256 zeroed bytes that a test can also set and read directly. An access
// that would run past the end gets KXCC_E_PARAMETER and moves nothing, and writes counts only
// those that succeeded, so an unchanged count means that no byte was altered through the port.
class MemoryPort final : public Port {
  public:
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x100);
    int writes = 0;
    int Read(uint64_t address, void* buffer, size_t size) override {
        // The end may equal the size: two bytes at 0xFE are accepted, three are not.
        if (address + size > bytes.size()) return KXCC_E_PARAMETER;
        std::memcpy(buffer, bytes.data() + address, size);
        return KXCC_OK;
    }
    int Write(uint64_t address, const void* buffer, size_t size) override {
        if (address + size > bytes.size()) return KXCC_E_PARAMETER;
        std::memcpy(bytes.data() + address, buffer, size);
        ++writes;
        return KXCC_OK;
    }
};

// The nodes before the blank line can be evaluated; those after it each use something the
// interpreter answers as not supported. The registers do not overlap, so a test can set one
// without disturbing another. Gain, Locked and several of the unsupported nodes share GainReg, and
// Mode and FlagReg cover only some bits of their bytes.
const char kXml[] = R"(<?xml version="1.0"?>
<!-- registers of a test device -->
<RegisterDescription ModelName="Test" VendorName="Test &amp; Co">
  <Integer Name="Gain"><pValue>GainReg</pValue><Min>-8</Min><Max>100</Max><Inc>4</Inc></Integer>
  <IntReg Name="GainReg"><Address>0x10</Address><Length>2</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Signed</Sign><Endianess>BigEndian</Endianess></IntReg>
  <MaskedIntReg Name="Mode"><Address>0x20</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><LSB>23</LSB><MSB>20</MSB><Endianess>BigEndian</Endianess></MaskedIntReg>
  <Boolean Name="Flag"><pValue>FlagReg</pValue><OnValue>3</OnValue><OffValue>1</OffValue></Boolean>
  <MaskedIntReg Name="FlagReg"><Address>0x24</Address><Length>1</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><LSB>0</LSB><MSB>1</MSB></MaskedIntReg>
  <FloatReg Name="Ratio"><Address>0x30</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></FloatReg>
  <Float Name="Scale"><Value>2.5</Value><Min>0</Min><Max>10</Max></Float>
  <Integer Name="Count"><Value>7</Value></Integer>
  <Integer Name="Locked"><ImposedAccessMode>RO</ImposedAccessMode><pValue>GainReg</pValue></Integer>
  <Command Name="Fire"><pValue>FireReg</pValue><CommandValue>0x55</CommandValue></Command>
  <IntReg Name="FireReg"><Address>0x40</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort></IntReg>
  <Enumeration Name="Colour"><EnumEntry Name="Red"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Blue"><Value>4</Value></EnumEntry><Value>4</Value></Enumeration>
  <StringReg Name="Label"><Address>0x50</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
  <String Name="Note"><Value><![CDATA[a <raw> note]]></Value></String>
  <Group Comment="grouped"><Integer Name="InGroup"><Value>9</Value></Integer></Group>

  <IntSwissKnife Name="Sum"><pVariable Name="A">GainReg</pVariable><Formula>A+1</Formula></IntSwissKnife>
  <Integer Name="ViaFormula"><pValue>Sum</pValue></Integer>
  <Integer Name="DynamicMax"><pValue>GainReg</pValue><pMax>Count</pMax></Integer>
  <Integer Name="Conditional"><pIsAvailable>Count</pIsAvailable><pValue>GainReg</pValue></Integer>
  <IntReg Name="Moving"><pAddress>Count</pAddress><Length>4</Length><pPort>Device</pPort></IntReg>
  <Integer Name="LoopA"><pValue>LoopB</pValue></Integer>
  <Integer Name="LoopB"><pValue>LoopA</pValue></Integer>
  <Integer Name="Dangling"><pValue>NoSuchNode</pValue></Integer>
  <Converter Name="Converted"><pVariable Name="X">Ratio</pVariable></Converter>
</RegisterDescription>
)";

// Builds a new map and a new zeroed port for each test. The two share the port, and registers are
// read when a node is asked, so a test can change port->bytes after SetUp and see the effect.
class RemoteNodes : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts at -1 so that the check below depends on Build storing a status. The assertions
        // are fatal, which keeps a test body from running with a null map.
        int status = -1;
        map = RemoteNodeMap::Build(kXml, port, &status);
        ASSERT_EQ(status, KXCC_OK);
        ASSERT_NE(map, nullptr);
    }
    int64_t Int(const char* name) {
        KXCC_INTVALUE v{};
        // Not fatal: a failed read is reported with the node's name, and the caller goes on with
        // whatever v holds.
        EXPECT_EQ(map->GetInt(name, &v), KXCC_OK) << name;
        return v.curValue;
    }

    std::shared_ptr<MemoryPort> port = std::make_shared<MemoryPort>();
    std::shared_ptr<RemoteNodeMap> map;
};

TEST_F(RemoteNodes, IntegersReadAndWriteTheirRegistersBitsAndByteOrder) {
    // 0xFFFC is 65532, and less 65536 that is -4.
    port->bytes[0x10] = 0xFF;  // -4 as a big-endian signed 16-bit register
    port->bytes[0x11] = 0xFC;
    KXCC_INTVALUE gain{};
    ASSERT_EQ(map->GetInt("Gain", &gain), KXCC_OK);
    EXPECT_EQ(gain.curValue, -4);
    EXPECT_EQ(gain.min, -8);
    EXPECT_EQ(gain.max, 100);
    EXPECT_EQ(gain.inc, 4);
    // Steps count from the minimum: 92 is -8 plus 25 times 4 and is accepted, while 94 falls
    // between two steps. 104 is on a step, so only the maximum of 100 can refuse it.
    ASSERT_EQ(map->SetInt("Gain", 92), KXCC_OK);
    EXPECT_EQ(port->bytes[0x10], 0x00);
    EXPECT_EQ(port->bytes[0x11], 92);
    EXPECT_EQ(map->SetInt("Gain", 94), KXCC_E_PARAMETER) << "off its increment";
    EXPECT_EQ(map->SetInt("Gain", 104), KXCC_E_PARAMETER) << "above its maximum";

    port->bytes[0x22] =
        0xA5;  // bits 20..23, counted from the top as big-endian ones are: byte 2's low nibble
    EXPECT_EQ(Int("Mode"), 0x5);
    // The new value replaces just the low nibble, so 0xA5 becomes 0xA3. Four bits hold 0 to 15,
    // which is why 16 is refused below.
    ASSERT_EQ(map->SetInt("Mode", 3), KXCC_OK);
    EXPECT_EQ(port->bytes[0x22], 0xA3) << "the other bits stay";
    EXPECT_EQ(map->SetInt("Mode", 16), KXCC_E_PARAMETER) << "wider than its bits";
    EXPECT_EQ(Int("Count"), 7);
    // Count has no register and no limits of its own; the map itself keeps the new value, negative
    // or not.
    ASSERT_EQ(map->SetInt("Count", -70), KXCC_OK);
    EXPECT_EQ(Int("Count"), -70);
    EXPECT_EQ(Int("InGroup"), 9);
}

TEST_F(RemoteNodes, OtherTypesReadTheirValues) {
    unsigned char flag = 9;
    // The low two bits of 0xF3 are 3, the OnValue. Switching off stores the OffValue 1 in those
    // two bits and keeps the other six, which gives 0xF1. The 9 that flag starts with shows that
    // the getter wrote it.
    port->bytes[0x24] = 0xF3;
    ASSERT_EQ(map->GetBool("Flag", &flag), KXCC_OK);
    EXPECT_EQ(flag, 1) << "bits 0..1 hold the on value";
    ASSERT_EQ(map->SetBool("Flag", 0), KXCC_OK);
    EXPECT_EQ(port->bytes[0x24], 0xF1);

    const float ratio = 0.75f;
    uint32_t bits;
    std::memcpy(&bits, &ratio, 4);
    // Places the highest byte first by shifting, whatever the host's byte order: 0.75 is
    // 0x3F400000, so 0x30 to 0x33 hold 3F 40 00 00.
    for (int i = 0; i < 4; ++i) port->bytes[0x30 + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
    KXCC_FLOATVALUE f{};
    ASSERT_EQ(map->GetFloat("Ratio", &f), KXCC_OK);
    EXPECT_EQ(f.curValue, 0.75f);
    ASSERT_EQ(map->GetFloat("Scale", &f), KXCC_OK);
    EXPECT_EQ(f.curValue, 2.5f);
    // Its Max is 10, and a value above that is refused, not brought down to the limit.
    EXPECT_EQ(map->SetFloat("Scale", 11), KXCC_E_PARAMETER);

    // Executing writes the CommandValue to the register behind the command. FireReg names no byte
    // order, and the 0x55 lands in the lowest byte first.
    ASSERT_EQ(map->Execute("Fire"), KXCC_OK);
    EXPECT_EQ(port->bytes[0x40], 0x55);
    KXCC_INTVALUE v{};
    EXPECT_EQ(map->GetInt("FireReg", &v), KXCC_E_ACCESS_MODE) << "write-only";

    KXCC_ENUMVALUE colour{};
    ASSERT_EQ(map->GetEnum("Colour", &colour), KXCC_OK);
    EXPECT_EQ(colour.curValue, 4u);
    EXPECT_EQ(colour.nSupportedNum, 2u);
    ASSERT_EQ(map->SetEnumByString("Colour", "Red"), KXCC_OK);
    KXCC_ENUMENTRY entry{};
    // Value goes in as the key and Symbolic comes back. The lookup covers any entry, not just the
    // current one.
    entry.Value = 1;
    ASSERT_EQ(map->GetEnumSymbolic("Colour", &entry), KXCC_OK);
    EXPECT_STREQ(entry.Symbolic, "Red");
    // 2 belongs to neither Red nor Blue, so it is refused although it is a good integer.
    EXPECT_EQ(map->SetEnum("Colour", 2), KXCC_E_NOT_FOUND);

    // Eight characters fill the register's eight bytes with no room for a terminator, so the
    // getter has to end the text by length. Nine do not fit and are refused rather than cut.
    ASSERT_EQ(map->SetString("Label", "eight ch"), KXCC_OK);
    KXCC_STRINGVALUE s{};
    ASSERT_EQ(map->GetString("Label", &s), KXCC_OK);
    EXPECT_STREQ(s.curValue, "eight ch");
    EXPECT_EQ(s.maxLength, 8);
    EXPECT_EQ(map->SetString("Label", "nine char"), KXCC_E_PARAMETER);
    ASSERT_EQ(map->GetString("Note", &s), KXCC_OK);
    // Inside CDATA the angle brackets are plain text, not an element.
    EXPECT_STREQ(s.curValue, "a <raw> note");
}

TEST_F(RemoteNodes, WhatCannotBeEvaluatedIsKnownButNotSupported) {
    // The reasons differ: Sum is a formula and ViaFormula leads to it; DynamicMax, Conditional and
    // Moving take their maximum, availability or address from another node; LoopA and LoopB point
    // at each other, so following them must end; Dangling names a node that does not exist;
    // Converted is a converter. Each still reports its interface type.
    const struct {
        const char* name;
        unsigned int type;
    } cases[] = {
        {"Sum", KXCC_XML_IINTEGER},        {"ViaFormula", KXCC_XML_IINTEGER},
        {"DynamicMax", KXCC_XML_IINTEGER}, {"Conditional", KXCC_XML_IINTEGER},
        {"Moving", KXCC_XML_IINTEGER},     {"LoopA", KXCC_XML_IINTEGER},
        {"Dangling", KXCC_XML_IINTEGER},   {"Converted", KXCC_XML_IFLOAT},
    };
    // Taken before the loop and compared after it, so one stray write by any of the refused
    // setters is enough to fail.
    const int before = port->writes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int type = 0;
        ASSERT_EQ(map->InterfaceType(c.name, &type), KXCC_OK);
        EXPECT_EQ(type, c.type);
        KXCC_INTVALUE v{};
        KXCC_FLOATVALUE f{};
        EXPECT_EQ(c.type == KXCC_XML_IFLOAT ? map->GetFloat(c.name, &f) : map->GetInt(c.name, &v),
                  KXCC_E_NOT_SUPPORTED);
        // The float node is only read; the integer setter is tried on the integer nodes.
        if (c.type == KXCC_XML_IINTEGER) {
            EXPECT_EQ(map->SetInt(c.name, 1), KXCC_E_NOT_SUPPORTED);
        }
    }
    EXPECT_EQ(port->writes, before) << "nothing it cannot evaluate writes";
    unsigned int access = 0;
    EXPECT_EQ(map->AccessMode("Sum", &access), KXCC_E_NOT_SUPPORTED);
}

TEST_F(RemoteNodes, AccessFollowsTheRegistersAndWhatIsImposed) {
    // Gain and Fire take the access of the register behind them, Locked is read-only although
    // GainReg is RW, and Count, with neither register nor imposed mode, is RW. An entry is
    // addressed as EnumEntry, the enumeration's name and its own, joined by underscores.
    const struct {
        const char* name;
        unsigned int access;
    } cases[] = {
        {"Gain", KXCC_XML_ACCESS_RW},  {"Locked", KXCC_XML_ACCESS_RO},
        {"Fire", KXCC_XML_ACCESS_WO},  {"FireReg", KXCC_XML_ACCESS_WO},
        {"Count", KXCC_XML_ACCESS_RW}, {"EnumEntry_Colour_Blue", KXCC_XML_ACCESS_RO},
    };
    for (const auto& c : cases) {
        unsigned int access = 0;
        ASSERT_EQ(map->AccessMode(c.name, &access), KXCC_OK) << c.name;
        EXPECT_EQ(access, c.access) << c.name;
    }
    // 4 would fit GainReg, so the imposed mode is what refuses it.
    EXPECT_EQ(map->SetInt("Locked", 4), KXCC_E_ACCESS_MODE);
    unsigned int type = 0;
    EXPECT_EQ(map->InterfaceType("EnumEntry_Colour_Green", &type), KXCC_E_NOT_FOUND);
    KXCC_INTVALUE v{};
    // Two different answers: a node that exists but has another type is not supported, an unknown
    // name is not found.
    EXPECT_EQ(map->GetInt("Ratio", &v), KXCC_E_NOT_SUPPORTED) << "a float is no integer";
    EXPECT_EQ(map->GetInt("Nothing", &v), KXCC_E_NOT_FOUND);
}

TEST(RemoteNodeXml, TextThatIsNotADescriptionMakesNoNodeMap) {
    // In order: no text, a root that is not closed, another root element, a child closed by its
    // parent's tag, an attribute value without quotes, and a second root after the first.
    const char* const texts[] = {
        "",
        "<RegisterDescription>",
        "<Other/>",
        "<RegisterDescription><Integer Name='x'></RegisterDescription>",
        "<RegisterDescription a=b/>",
        "<RegisterDescription/><Extra/>",
    };
    for (const char* text : texts) {
        // Set to 0 so that the expected status must come from Build, along with the null map.
        int status = 0;
        EXPECT_EQ(RemoteNodeMap::Build(text, std::make_shared<MemoryPort>(), &status), nullptr) << text;
        EXPECT_EQ(status, KXCC_E_NOT_SUPPORTED) << text;
    }
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<a>";
    kxemu::XmlElement root;
    EXPECT_FALSE(kxemu::ReadXml(deep, &root)) << "nesting beyond any description is refused, not recursed";
    // Named and numeric references are resolved in attributes: &#65; is the letter A. The comment
    // is dropped, and the text on both sides of it joins into one string.
    ASSERT_TRUE(kxemu::ReadXml("<r k=\"&lt;&#65;&apos;\">x<!-- c -->y</r>", &root));
    EXPECT_EQ(*root.Attribute("k"), "<A'");
    EXPECT_EQ(root.text, "xy");
}

}  // namespace
