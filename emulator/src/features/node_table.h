// The feature nodes of a virtual camera: one table row per node, and the typed access that the
// node-value calls, the feature files and the description XML share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/registry.h"
#include "features/node_state.h"

namespace kxemu {

enum class NodeType { Category, Integer, Float, Enumeration, Boolean, String, Command };
// RWIdle: read-only while the handle grabs, because the acquisition engine reads it at the start.
enum class Rule { RO, RW, RWIdle, WO };
enum class Action { None, StartGrabbing, StopGrabbing, SoftwareTrigger, DeviceReset, TimestampLatch, TimestampReset };

struct NodeContext {
    HandleRecord& r;
    Device& d;
    NodeState& nodes;
    // Evaluate access as a controlling handle that is not grabbing: the nodes a feature file keeps.
    bool asIdleController = false;
};

struct EnumEntryDef {
    const char* symbolic;
    uint32_t value;
};

struct NodeDef {
    const char* name = "";
    NodeType type = NodeType::Category;
    const char* category = nullptr;  // the category that lists it
    Rule rule = Rule::RO;
    const char* tip = "";
    int64_t min = 0, max = 0, inc = 1;                // Integer
    int64_t (*maxNow)(const NodeContext&) = nullptr;  // Integer whose maximum follows other nodes
    double fmin = 0, fmax = 0;                        // Float
    const char* unit = nullptr;
    std::vector<EnumEntryDef> entries;             // Enumeration
    int64_t maxLength = 0;                         // String
    const char* selector = nullptr;                // the enumeration that selects which instance is meant
    bool (*present)(const Device&) = nullptr;      // absent from devices where this is false
    bool (*usable)(const NodeContext&) = nullptr;  // when false, RW reads as RO and WO as NA
    // Integer, Enumeration (the entry value) and Boolean (0 or 1) values.
    int64_t (*getInt)(const NodeContext&) = nullptr;
    void (*setInt)(NodeContext&, int64_t) = nullptr;
    double (*getFloat)(const NodeContext&) = nullptr;
    void (*setFloat)(NodeContext&, double) = nullptr;
    std::string (*getString)(const NodeContext&) = nullptr;
    void (*setString)(NodeContext&, const std::string&) = nullptr;
    Action action = Action::None;  // Command
};

// Categories first (Root, then its sub-categories in order), then the features by category.
const std::vector<NodeDef>& NodeTable();
// A node present on the context's device; null for unknown or absent names.
const NodeDef* FindNode(const NodeContext& c, const std::string& name);
bool IsPresent(const NodeDef& n, const Device& d);
const EnumEntryDef* FindEntry(const NodeDef& n, uint32_t value);
const EnumEntryDef* FindEntry(const NodeDef& n, const std::string& symbolic);
// The description names each entry as a node of its own, "EnumEntry_<enumeration>_<symbolic>".
std::string EntryNodeName(const NodeDef& n, const EnumEntryDef& e);
bool FindEntryNode(const NodeContext& c, const std::string& name);

// A KX_XML_AccessMode value (KXCC_XML_ACCESS_*).
uint32_t AccessOf(const NodeDef& n, const NodeContext& c);
bool IsReadable(const NodeDef& n, const NodeContext& c);
// Whether a feature file keeps the node: it holds a value that a controlling handle may write
// when not grabbing.
bool IsPersistent(const NodeDef& n, const NodeContext& c);
int64_t MaxOf(const NodeDef& n, const NodeContext& c);

// Typed writes with every check: type, access, range, increment, entry. KXCC_* status.
int WriteInt(const NodeDef& n, NodeContext& c, int64_t v);
int WriteEnum(const NodeDef& n, NodeContext& c, uint32_t v);
int WriteFloat(const NodeDef& n, NodeContext& c, double v);
int WriteBool(const NodeDef& n, NodeContext& c, int64_t v);
int WriteString(const NodeDef& n, NodeContext& c, const std::string& v);

std::string DeviceModelName(Device& d);

// The shortest text that reads back as the same float, in the C notation whatever the locale.
std::string FloatText(float v);

// Runs `f` on a node context of an open handle, under the registry's lock.
template <typename F>
int WithNodes(void* h, F&& f) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = nullptr;
    Device* d = nullptr;
    if (int status = registry.FindUsable(h, &r, &d)) return status;
    if (r->state != HandleState::Open && r->state != HandleState::Grabbing) return KXCC_E_CALL_ORDER;
    if (r->nodes == nullptr) r->nodes = std::make_shared<NodeState>();
    NodeContext c{*r, *d, *r->nodes};
    return f(c);
}

}  // namespace kxemu
