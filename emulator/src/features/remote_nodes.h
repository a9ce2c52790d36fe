// The node map of a device behind a GenTL producer, read from the producer's own GenICam XML and
// served through the device's port. The interpreter evaluates Integer, Float, Boolean, Command,
// Enumeration and String nodes whose values are constants or pValue links to direct registers
// (IntReg, MaskedIntReg, FloatReg, StringReg); a node with anything else in it (formulas, dynamic
// addresses or limits, availability that depends on other nodes) is known by name and type but
// answers KXCC_E_NOT_SUPPORTED.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/remote.h"
#include "kxcc.h"

namespace kxemu {

struct XmlElement;

class RemoteNodeMap {
  public:
    // The node map of `xml`; null, with *status KXCC_E_NOT_SUPPORTED, when the text is not a
    // GenICam description.
    static std::shared_ptr<RemoteNodeMap> Build(std::string xml, std::shared_ptr<Port> port, int* status);

    const std::string& Xml() const { return xml_; }
    Port& port() { return *port_; }

    // The SDK's node calls, with their statuses.
    int GetInt(const std::string& name, KXCC_INTVALUE* out);
    int SetInt(const std::string& name, int64_t v);
    int GetFloat(const std::string& name, KXCC_FLOATVALUE* out);
    int SetFloat(const std::string& name, double v);
    int GetBool(const std::string& name, unsigned char* out);
    int SetBool(const std::string& name, unsigned char v);
    int GetEnum(const std::string& name, KXCC_ENUMVALUE* out);
    int SetEnum(const std::string& name, int64_t v);
    int SetEnumByString(const std::string& name, const std::string& symbolic);
    int GetEnumSymbolic(const std::string& name, KXCC_ENUMENTRY* entry);
    int GetString(const std::string& name, KXCC_STRINGVALUE* out);
    int SetString(const std::string& name, const std::string& v);
    int Execute(const std::string& name);
    int InterfaceType(const std::string& name, unsigned int* out);
    int AccessMode(const std::string& name, unsigned int* out);

    enum class Kind {
        Category,
        Integer,
        Float,
        Boolean,
        Command,
        Enumeration,
        String,
        IntReg,
        MaskedIntReg,
        FloatReg,
        StringReg,
        Other
    };
    struct Node {
        std::string name;
        Kind kind = Kind::Other;
        uint32_t interfaceType = KXCC_XML_IVALUE;
        bool evaluable = true;
        std::string pValue;
        bool constant = false;  // a <Value> in place of pValue
        int64_t ivalue = 0;
        double fvalue = 0;
        std::string svalue;
        int64_t min = INT64_MIN, max = INT64_MAX, inc = 1;
        double fmin = -1e308, fmax = 1e308;
        int64_t onValue = 1, offValue = 0, commandValue = 1;
        std::vector<std::pair<std::string, int64_t>> entries;
        bool imposedRead = true, imposedWrite = true;  // ImposedAccessMode, if any, limits these
        uint64_t address = 0;
        int64_t length = 0;
        bool readable = true, writable = false;  // a register's AccessMode; read-only unless it says
        bool littleEndian = true, isSigned = false;
        int lsb = -1, msb = -1;  // of a MaskedIntReg, counted from its least significant bit once read
    };

  private:
    RemoteNodeMap(std::string xml, std::shared_ptr<Port> port)
        : xml_(std::move(xml)), port_(std::move(port)) {}
    void Add(const XmlElement& e);

    const Node* Find(const std::string& name) const;
    bool IsEntry(const std::string& name) const;
    // The node that holds the value at the end of its pValue links; null when the chain cannot be
    // evaluated.
    const Node* Target(const Node& n) const;
    bool Readable(const Node& n) const;
    bool Writable(const Node& n) const;
    uint32_t Access(const Node& n) const;

    int ReadInteger(const Node& n, int64_t* v);
    int WriteInteger(const Node& n, int64_t v);
    int ReadFloat(const Node& n, double* v);
    int WriteFloat(const Node& n, double v);
    int ReadString(const Node& n, std::string* v);
    int WriteString(const Node& n, const std::string& v);
    int ReadRegister(const Node& r, uint64_t* bits);
    int WriteRegister(const Node& r, uint64_t bits);
    // A node of one of `kinds` that can be evaluated and read (or written), for a call of that type.
    int Usable(const std::string& name, std::initializer_list<Kind> kinds, bool write, const Node** n) const;

    const std::string xml_;
    const std::shared_ptr<Port> port_;
    std::map<std::string, Node> nodes_;
    std::mutex mutex_;  // one evaluation at a time, as constants change and registers are read
};

}  // namespace kxemu
