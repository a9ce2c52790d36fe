// The virtual camera's feature nodes and their access rules. Each node is one row of the table
// below; what a node reads and writes is the handle's state that the rest of the emulator uses.
#include "features/node_table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "acquisition/pattern.h"
#include "core/number_text.h"

namespace kxemu {
namespace {

// The sensor size bounds several rows at once: Width and OffsetX together stay within 4096, Height
// and OffsetY within 3072, by way of the MaxFollows limits in the table.
constexpr int64_t kSensorWidth = 4096, kSensorHeight = 3072;
constexpr int64_t kMinWidth = 16, kMinHeight = 8;
// kOn and kOnce share the value 1 but belong to different entry lists, offOn and autoModes, so
// they don't meet within one node.
constexpr uint32_t kOff = 0, kOn = 1, kOnce = 1, kContinuous = 2;

// Builders that keep the table rows short.
NodeDef Node(const char* name, NodeType type, const char* category, Rule rule, const char* tip) {
    // Hooks left unset keep the defaults of NodeDef. Null there means no restriction: IsPresent,
    // AccessOf and MaxOf each test for it before calling the hook.
    NodeDef n;
    n.name = name;
    n.type = type;
    n.category = category;
    n.rule = rule;
    n.tip = tip;
    return n;
}

// Read-only rows pass a null setter. That works because CheckWrite refuses them before the setter
// would be called, so a row whose rule allows writing must have one.
NodeDef Ints(NodeDef n, int64_t min, int64_t max, int64_t inc, int64_t (*get)(const NodeContext&),
             void (*set)(NodeContext&, int64_t)) {
    n.min = min;
    n.max = max;
    n.inc = inc;
    n.getInt = get;
    n.setInt = set;
    return n;
}

NodeDef Integer(const char* name, const char* cat, Rule rule, int64_t min, int64_t max, int64_t inc,
                int64_t (*get)(const NodeContext&), void (*set)(NodeContext&, int64_t), const char* tip) {
    return Ints(Node(name, NodeType::Integer, cat, rule, tip), min, max, inc, get, set);
}

NodeDef Enumeration(const char* name, const char* cat, Rule rule, std::vector<EnumEntryDef> entries,
                    int64_t (*get)(const NodeContext&), void (*set)(NodeContext&, int64_t), const char* tip) {
    NodeDef n = Node(name, NodeType::Enumeration, cat, rule, tip);
    n.entries = std::move(entries);
    n.getInt = get;
    n.setInt = set;
    return n;
}

// A Boolean shares the integer accessors, with 0 and 1 as its range, so callers read it through
// getInt and compare with 0.
NodeDef Boolean(const char* name, const char* cat, Rule rule, int64_t (*get)(const NodeContext&),
                void (*set)(NodeContext&, int64_t), const char* tip) {
    return Ints(Node(name, NodeType::Boolean, cat, rule, tip), 0, 1, 1, get, set);
}

// The limits are inclusive and fixed: MaxOf and maxNow serve integers only, and WriteFloat
// compares with fmin and fmax directly.
NodeDef Float(const char* name, const char* cat, Rule rule, double min, double max, const char* unit,
              double (*get)(const NodeContext&), void (*set)(NodeContext&, double), const char* tip) {
    NodeDef n = Node(name, NodeType::Float, cat, rule, tip);
    n.fmin = min;
    n.fmax = max;
    n.unit = unit;
    n.getFloat = get;
    n.setFloat = set;
    return n;
}

// maxLength counts bytes, as WriteString compares it with the size of the std::string.
NodeDef String(const char* name, const char* cat, Rule rule, int64_t maxLength,
               std::string (*get)(const NodeContext&), void (*set)(NodeContext&, const std::string&),
               const char* tip) {
    NodeDef n = Node(name, NodeType::String, cat, rule, tip);
    n.maxLength = maxLength;
    n.getString = get;
    n.setString = set;
    return n;
}

// A command has no accessors: `action` tells KX_CC_SetCommandValue what to do and `usable` decides
// whether the node shows as WO or NA.
NodeDef Command(const char* name, const char* cat, Action action, bool (*usable)(const NodeContext&),
                const char* tip) {
    NodeDef n = Node(name, NodeType::Command, cat, Rule::WO, tip);
    n.action = action;
    n.usable = usable;
    return n;
}

// The parent goes into the same field that other rows use for their category, so one search by
// category name finds both subcategories and features.
NodeDef Category(const char* name, const char* parent, const char* tip) {
    return Node(name, NodeType::Category, parent, Rule::RO, tip);
}

// Row modifiers.
NodeDef UsableWhen(NodeDef n, bool (*usable)(const NodeContext&)) {
    // On an RW or RWIdle row a false answer makes the node read-only, not absent; see AccessOf.
    n.usable = usable;
    return n;
}

NodeDef MaxFollows(NodeDef n, int64_t (*maxNow)(const NodeContext&)) {
    // The row's fixed maximum stays in force as an upper cap; MaxOf takes the smaller of the two
    // and then rounds down to the increment.
    n.maxNow = maxNow;
    return n;
}

NodeDef SelectedBy(NodeDef n, const char* selector) {
    // The selector is held by name and must match a row's name exactly, as the XML compares the
    // texts.
    n.selector = selector;
    return n;
}

NodeDef OnlyOn(NodeDef n, bool (*present)(const Device&)) {
    // Presence depends on the device alone, not on the handle's state, so a node doesn't come and
    // go while the handle is open.
    n.present = present;
    return n;
}

// Accessors of numeric fields: the image settings the acquisition engine reads, and NodeState.
template <auto Member>
int64_t GetImage(const NodeContext& c) {
    // Taking the member as a template argument makes each accessor a plain function, which is what
    // the function pointers in NodeDef need.
    return static_cast<int64_t>(c.r.image.*Member);
}
template <auto Member>
void SetImage(NodeContext& c, int64_t v) {
    // The value is cast to the field's own type without a check here. The range must have been
    // checked before, as WriteInt, WriteEnum and WriteBool do.
    c.r.image.*Member = static_cast<std::remove_reference_t<decltype(c.r.image.*Member)>>(v);
}
template <auto Member>
double GetImageFloat(const NodeContext& c) {
    return c.r.image.*Member;
}
template <auto Member>
void SetImageFloat(NodeContext& c, double v) {
    // The image settings passed here are stored as float, so a double that float can't hold
    // exactly reads back slightly different.
    c.r.image.*Member = static_cast<float>(v);
}
template <auto Member>
int64_t GetState(const NodeContext& c) {
    return static_cast<int64_t>(c.nodes.*Member);
}
template <auto Member>
void SetState(NodeContext& c, int64_t v) {
    c.nodes.*Member = static_cast<std::remove_reference_t<decltype(c.nodes.*Member)>>(v);
}

// The device's action keys, which stay with the camera whatever handle set them.
template <auto Member>
int64_t GetAction(const NodeContext& c) {
    // These keys live in the device record, so two handles on one camera see the same values,
    // unlike the fields of NodeState.
    return c.d.action.*Member;
}
template <auto Member>
void SetAction(NodeContext& c, int64_t v) {
    // The cast loses nothing, since the rows using it limit the value to 0 through UINT32_MAX.
    c.d.action.*Member = static_cast<uint32_t>(v);
}

using S = KXEMU_IMAGE_SETTINGS;
using N = NodeState;

// Device texts by the record's layout. A text may fill its field without a zero byte.
struct TextField {
    // Points into the device record itself, so writing through it changes what the record holds. A
    // null text means that the layout has no such field.
    char* text;
    size_t size;
};
enum class DeviceText { Model, Version, UserId };

// Picks the member of the device record that is valid for its transport. Reading another layout's
// fields would take bytes that mean something else there.
TextField FieldOf(Device& d, DeviceText which) {
    KX_CC_DEVICE_INFO& i = d.info;
    // A generic lambda, because the layouts are different types that share member names. The user
    // name is left to the callers below: naming it here would not compile for the CameraLink
    // layout.
    auto pick = [which](auto& layout) {
        switch (which) {
            case DeviceText::Model:
                return TextField{layout.modelName, sizeof layout.modelName};
            case DeviceText::Version:
                return TextField{layout.deviceVersion, sizeof layout.deviceVersion};
            default:
                return TextField{nullptr, 0};
        }
    };
    switch (d.transport()) {
        case Transport::GigE:
            return which == DeviceText::UserId
                       ? TextField{i.gigEInfo.userDefinedName, sizeof i.gigEInfo.userDefinedName}
                       : pick(i.gigEInfo);
        case Transport::Usb3:
            return which == DeviceText::UserId
                       ? TextField{i.usb3VInfo.userDefinedName, sizeof i.usb3VInfo.userDefinedName}
                       : pick(i.usb3VInfo);
        case Transport::CameraLink:
            return pick(i.camLinfo);  // the layout has no user name
        default:
            // Other transports use the CXP layout only when their type carries the frame grabber
            // bit; without it no text field is known and every text is missing.
            if ((i.transportLayerType & KXCC_TLAYER_FG_LAYOUT) == 0) return TextField{nullptr, 0};
            return which == DeviceText::UserId
                       ? TextField{i.cxpInfo.userDefinedName, sizeof i.cxpInfo.userDefinedName}
                       : pick(i.cxpInfo);
    }
}

// A field the layout lacks gives an empty string. strnlen stops at the field's end, so a text that
// fills it completely is read whole and no further.
std::string TextOf(Device& d, DeviceText which) {
    TextField f = FieldOf(d, which);
    return f.text == nullptr ? std::string() : std::string(f.text, strnlen(f.text, f.size));
}

// Devices whose record has no user name keep it in the handle's node state. It then belongs to
// that handle and not to the device.
std::string UserId(const NodeContext& c) {
    TextField f = FieldOf(c.d, DeviceText::UserId);
    return f.text == nullptr ? c.nodes.userId : std::string(f.text, strnlen(f.text, f.size));
}

void SetUserId(NodeContext& c, const std::string& v) {
    TextField f = FieldOf(c.d, DeviceText::UserId);
    if (f.text == nullptr) {
        c.nodes.userId = v;
        return;
    }
    // Cleared first so that a shorter name leaves no tail: "Cam" copied over "Camera12" would
    // otherwise still read "Camera12". A name as long as the field fills it without a zero byte,
    // which the readers allow for.
    std::memset(f.text, 0, f.size);
    std::memcpy(f.text, v.data(), std::min(v.size(), f.size));
}

// Built from the same event list that SelectedEvent searches, so each value that EventSelector
// accepts has a name there.
std::vector<EnumEntryDef> EventEntries() {
    std::vector<EnumEntryDef> entries;
    for (const DeviceEvent& e : kDeviceEvents) entries.push_back({e.name, e.id});
    return entries;
}

// EventSelector holds an ID while the handle's switches go by name, so the ID is translated on
// each access. An ID that no event carries gives an empty name.
std::string SelectedEvent(const NodeContext& c) {
    for (const DeviceEvent& e : kDeviceEvents)
        if (e.id == c.nodes.eventSelector) return e.name;
    return std::string();
}

// The answer depends on EventSelector: writing another event there changes what this node reads,
// with no write to this node.
int64_t GetNotification(const NodeContext& c) {
    return c.r.events->IsOn(SelectedEvent(c)) ? kOn : kOff;
}

void SetNotification(NodeContext& c, int64_t v) {
    // Changes the switch of the selected event alone; the others keep their state.
    c.r.events->Set(SelectedEvent(c), v == kOn);
}

// The colour bars are the engine's own second pattern; the other entries show the ramp.
constexpr uint32_t kColourBars = 3;

int64_t GetTestPattern(const NodeContext& c) {
    // The pattern in the image settings decides first, so a change made outside the nodes shows
    // here. Otherwise the last entry other than ColourBars is reported.
    return c.r.image.pattern == KXEMU_PATTERN_BARS ? kColourBars : c.nodes.testPattern;
}

void SetTestPattern(NodeContext& c, int64_t v) {
    // The three other entries all draw the ramp, so which one was chosen is kept apart. After
    // writing 2 and then 3, testPattern is still 2, and the node reads 2 again if the pattern is
    // set back to the ramp elsewhere.
    c.r.image.pattern = v == kColourBars ? KXEMU_PATTERN_BARS : KXEMU_PATTERN_RAMP;
    if (v != kColourBars) c.nodes.testPattern = static_cast<uint32_t>(v);
}

// The rate is kept while free run without a rate is chosen, so that enabling it again restores it.
double GetFrameRate(const NodeContext& c) {
    // A rate of 0 in the image settings means free run. The kept rate is shown then, as 0 would
    // lie below the node's minimum of 1.
    return c.r.image.frameRate > 0 ? c.r.image.frameRate : c.nodes.frameRate;
}

void SetFrameRate(NodeContext& c, double v) {
    c.nodes.frameRate = v;
    // While pacing is off only the kept rate changes. Writing the image settings too would switch
    // pacing on as a side effect, since a rate above 0 is what "on" means.
    if (c.r.image.frameRate > 0) c.r.image.frameRate = v;
}

int64_t GetFrameRateEnable(const NodeContext& c) {
    // There is no separate flag: the enable state is read off the rate, so the two can't disagree.
    return c.r.image.frameRate > 0;
}

void SetFrameRateEnable(NodeContext& c, int64_t on) {
    // The rate in use may have been set past the nodes, so it is saved before it is zeroed. At 25
    // Hz, Off keeps 25 and sets 0; On then puts 25 back. The second call of Off finds 0 and leaves
    // the kept 25 alone.
    if (!on && c.r.image.frameRate > 0) c.nodes.frameRate = c.r.image.frameRate;
    c.r.image.frameRate = on ? c.nodes.frameRate : 0.0;
}

// "Once" adjusts at once and falls back to Off, as an automatic function that has finished.
template <auto Member>
void SetAuto(NodeContext& c, int64_t v) {
    // Writing 1 is accepted but reads back as 0. Since Once is not stored, the rows that test for
    // kContinuous see either Off or Continuous after a write.
    c.nodes.*Member = v == kOnce ? kOff : static_cast<uint32_t>(v);
}

bool OnGige(const Device& d) {
    return d.transport() == Transport::GigE;
}

// Used both as the usable hook of AcquisitionStop and by AccessOf for the RWIdle rule.
bool Grabbing(const NodeContext& c) {
    return c.r.state == HandleState::Grabbing;
}

// Each constant names a category row and is also the parent given to its features, so both sides
// of the link stay the same text.
const char* const kDevice = "DeviceControl";
const char* const kImage = "ImageFormatControl";
const char* const kAcquisition = "AcquisitionControl";
const char* const kAnalog = "AnalogControl";
const char* const kChunk = "ChunkDataControl";
const char* const kEvent = "EventControl";
const char* const kTransport = "TransportLayerControl";

// Row order is visible outside: the XML lists the nodes in it. Names must be unique, because
// FindNode stops at the first match and a second row of that name could not be reached.
std::vector<NodeDef> BuildTable() {
    // Shared by TriggerMode and EventNotification; each row gets its own copy, as the builder
    // takes the list by value.
    const std::vector<EnumEntryDef> offOn = {{"Off", kOff}, {"On", kOn}};
    const std::vector<EnumEntryDef> autoModes = {{"Off", kOff}, {"Once", kOnce}, {"Continuous", kContinuous}};
    std::vector<NodeDef> t = {
        Category("Root", nullptr, "The camera's features"),
        Category(kDevice, "Root", "Identity of the device"),
        Category(kImage, "Root", "Geometry and format of the image"),
        Category(kAcquisition, "Root", "Acquisition, trigger and exposure"),
        Category(kAnalog, "Root", "Gain"),
        Category(kChunk, "Root", "Data appended to each frame"),
        Category(kEvent, "Root", "Device event notification"),
        Category(kTransport, "Root", "Transport of the image data"),

        String(
            "DeviceVendorName", kDevice, Rule::RO, 64,
            [](const NodeContext& c) { return c.d.Manufacturer(); }, nullptr, "Maker of the device"),
        String(
            "DeviceModelName", kDevice, Rule::RO, 64,
            [](const NodeContext& c) { return TextOf(c.d, DeviceText::Model); }, nullptr,
            "Model of the device"),
        String(
            "DeviceSerialNumber", kDevice, Rule::RO, 64, [](const NodeContext& c) { return c.d.Serial(); },
            nullptr, "Serial number of the device"),
        String(
            "DeviceVersion", kDevice, Rule::RO, 64,
            [](const NodeContext& c) { return TextOf(c.d, DeviceText::Version); }, nullptr,
            "Firmware version of the device"),
        String("DeviceUserID", kDevice, Rule::RW, 16, UserId, SetUserId,
               "Name the user gives the device; enumeration lists it as the user-defined name"),
        Command(
            "DeviceReset", kDevice, Action::DeviceReset, [](const NodeContext&) { return true; },
            "Restarts the device: its connection drops and it comes back after a moment, to be opened anew"),
        Command(
            "TimestampLatch", kDevice, Action::TimestampLatch, [](const NodeContext&) { return true; },
            "Copies the device clock into TimestampLatchValue"),
        Integer("TimestampLatchValue", kDevice, Rule::RO, 0, INT64_MAX, 1, GetState<&N::timestampLatch>,
                nullptr,
                "The device clock in nanoseconds when TimestampLatch ran; the clock that every device "
                "shares stamps the frames and schedules action commands"),
        Command(
            "TimestampReset", kDevice, Action::TimestampReset, [](const NodeContext&) { return true; },
            "Sets the clock that every device shares back to 0"),

        MaxFollows(Integer("Width", kImage, Rule::RWIdle, kMinWidth, kSensorWidth, 4, GetImage<&S::width>,
                           SetImage<&S::width>,
                           "Width of the image in pixels; at most the sensor width less OffsetX"),
                   [](const NodeContext& c) { return kSensorWidth - int64_t(c.r.image.offsetX); }),
        MaxFollows(Integer("Height", kImage, Rule::RWIdle, kMinHeight, kSensorHeight, 2, GetImage<&S::height>,
                           SetImage<&S::height>,
                           "Height of the image in lines; at most the sensor height less OffsetY"),
                   [](const NodeContext& c) { return kSensorHeight - int64_t(c.r.image.offsetY); }),
        MaxFollows(
            Integer("OffsetX", kImage, Rule::RWIdle, 0, kSensorWidth - kMinWidth, 2, GetImage<&S::offsetX>,
                    SetImage<&S::offsetX>, "Horizontal offset of the image on the sensor"),
            [](const NodeContext& c) { return kSensorWidth - int64_t(c.r.image.width); }),
        MaxFollows(
            Integer("OffsetY", kImage, Rule::RWIdle, 0, kSensorHeight - kMinHeight, 2, GetImage<&S::offsetY>,
                    SetImage<&S::offsetY>, "Vertical offset of the image on the sensor"),
            [](const NodeContext& c) { return kSensorHeight - int64_t(c.r.image.height); }),
        Enumeration("PixelFormat", kImage, Rule::RWIdle,
                    {{"Mono8", KXCC_PIXEL_MONO8},
                     {"Mono10", KXCC_PIXEL_MONO10},
                     {"Mono12", KXCC_PIXEL_MONO12},
                     {"Mono16", KXCC_PIXEL_MONO16},
                     {"BayerRG8", KXCC_PIXEL_BAYER_RG8},
                     {"BayerGB8", KXCC_PIXEL_BAYER_GB8},
                     {"RGB8", KXCC_PIXEL_RGB8},
                     {"BGR8", KXCC_PIXEL_BGR8},
                     {"YUV422_8", KXCC_PIXEL_YUV422_8}},
                    GetImage<&S::pixelFormat>, SetImage<&S::pixelFormat>, "Format of the pixels"),
        Enumeration("TestPattern", kImage, Rule::RWIdle,
                    {{"Off", 0},
                     {"GreyHorizontalRamp", 1},
                     {"GreyDiagonalRampMoving", 2},
                     {"ColourBars", kColourBars}},
                    GetTestPattern, SetTestPattern,
                    "Test image instead of the sensor's; the virtual sensor's image is a moving ramp itself, "
                    "ColourBars shows colour bars and the frame number"),
        Enumeration(
            "ImageCompressionMode", kImage, Rule::RWIdle,
            {{"Off", KXEMU_COMPRESSION_OFF}, {"HB", KXEMU_COMPRESSION_HB}},
            [](const NodeContext& c) -> int64_t { return c.r.image.compression; }, SetImage<&S::compression>,
            "HB: each frame coded losslessly by the camera, in the HB pixel format of PixelFormat"),

        Enumeration("AcquisitionMode", kAcquisition, Rule::RWIdle,
                    {{"Continuous", 0}, {"SingleFrame", 1}, {"MultiFrame", 2}}, GetState<&N::acquisitionMode>,
                    SetState<&N::acquisitionMode>, "How many frames an acquisition takes"),
        Command(
            "AcquisitionStart", kAcquisition, Action::StartGrabbing,
            [](const NodeContext& c) { return !Grabbing(c); }, "Starts grabbing"),
        Command("AcquisitionStop", kAcquisition, Action::StopGrabbing, Grabbing, "Stops grabbing"),
        Boolean("AcquisitionFrameRateEnable", kAcquisition, Rule::RWIdle, GetFrameRateEnable,
                SetFrameRateEnable,
                "Paces frames at AcquisitionFrameRate; off, frames come as fast as they are taken"),
        Float("AcquisitionFrameRate", kAcquisition, Rule::RWIdle, 1.0, 10000.0, "Hz", GetFrameRate,
              SetFrameRate, "Frame rate while AcquisitionFrameRateEnable is on"),
        Enumeration(
            "TriggerMode", kAcquisition, Rule::RWIdle, offOn,
            [](const NodeContext& c) -> int64_t { return c.r.image.triggerMode != 0 ? kOn : kOff; },
            SetImage<&S::triggerMode>, "On: one frame per trigger"),
        Enumeration("TriggerSource", kAcquisition, Rule::RW,
                    {{"Software", kTriggerSoftware}, {"Line0", kTriggerLine0}, {"Action1", kTriggerAction1}},
                    GetState<&N::triggerSource>, SetState<&N::triggerSource>,
                    "Where triggers come from; Action1: the action commands that the camera's keys accept"),
        Command(
            "TriggerSoftware", kAcquisition, Action::SoftwareTrigger,
            [](const NodeContext& c) {
                // All three conditions must hold, or the command is NA. With Line0 as the source,
                // for instance, a software trigger is refused even while grabbing in trigger mode.
                return Grabbing(c) && c.r.image.triggerMode != 0 && c.nodes.triggerSource == kTriggerSoftware;
            },
            "Triggers one frame; available while grabbing in trigger mode from software"),
        UsableWhen(Float("ExposureTime", kAcquisition, Rule::RWIdle, 10.0, 1e6, "us",
                         GetImageFloat<&S::exposureTime>, SetImageFloat<&S::exposureTime>,
                         "Exposure time in microseconds"),
                   [](const NodeContext& c) { return c.nodes.exposureAuto != kContinuous; }),
        Enumeration("ExposureAuto", kAcquisition, Rule::RW, autoModes, GetState<&N::exposureAuto>,
                    SetAuto<&N::exposureAuto>,
                    "Automatic exposure; ExposureTime is read-only while continuous"),

        UsableWhen(Float("Gain", kAnalog, Rule::RWIdle, 0.0, 24.0, "dB", GetImageFloat<&S::gain>,
                         SetImageFloat<&S::gain>, "Gain in decibels"),
                   [](const NodeContext& c) { return c.nodes.gainAuto != kContinuous; }),
        Enumeration("GainAuto", kAnalog, Rule::RW, autoModes, GetState<&N::gainAuto>, SetAuto<&N::gainAuto>,
                    "Automatic gain; Gain is read-only while continuous"),

        Boolean(
            "ChunkModeActive", kChunk, Rule::RWIdle,
            [](const NodeContext& c) -> int64_t { return c.r.image.chunkMode != 0; }, SetImage<&S::chunkMode>,
            "Appends the chunks to each frame"),
        Enumeration("ChunkSelector", kChunk, Rule::RW,
                    {{"Timestamp", KXEMU_CHUNK_TIMESTAMP}, {"FrameCounter", KXEMU_CHUNK_FRAME_COUNTER}},
                    GetState<&N::chunkSelector>, SetState<&N::chunkSelector>,
                    "The chunk that ChunkEnable tells about; entry values are the chunk IDs"),
        SelectedBy(Boolean(
                       "ChunkEnable", kChunk, Rule::RO,
                       [](const NodeContext& c) -> int64_t { return c.r.image.chunkMode != 0; }, nullptr,
                       "Whether frames carry the selected chunk: every chunk comes with chunk mode"),
                   "ChunkSelector"),

        Enumeration("EventSelector", kEvent, Rule::RW, EventEntries(), GetState<&N::eventSelector>,
                    SetState<&N::eventSelector>,
                    "The event that EventNotification is about; entry values are the event IDs"),
        SelectedBy(Enumeration("EventNotification", kEvent, Rule::RW, offOn, GetNotification, SetNotification,
                               "Whether the selected event is raised"),
                   "EventSelector"),

        Integer(
            "PayloadSize", kTransport, Rule::RO, 0, kSensorWidth * kSensorHeight * 3, 1,
            [](const NodeContext& c) -> int64_t {
                // Worked out from the current format and geometry at each read, so it follows a
                // change of Width or PixelFormat at once. The row's maximum is 4096 x 3072 x 3 =
                // 37748736 bytes.
                return BytesPerFrame(c.r.image.pixelFormat, c.r.image.width, c.r.image.height);
            },
            nullptr, "Bytes of one frame's image data"),
        OnlyOn(Integer("GevSCPSPacketSize", kTransport, Rule::RWIdle, 576, 9000, 4, GetState<&N::packetSize>,
                       SetState<&N::packetSize>, "Size of the stream's packets in bytes"),
               OnGige),
        OnlyOn(Integer("ActionDeviceKey", kTransport, Rule::RW, 0, UINT32_MAX, 1,
                       GetAction<&ActionKeys::deviceKey>, SetAction<&ActionKeys::deviceKey>,
                       "The device key an action command must carry for the camera to act on it"),
               OnGige),
        OnlyOn(Integer("ActionGroupKey", kTransport, Rule::RW, 0, UINT32_MAX, 1,
                       GetAction<&ActionKeys::groupKey>, SetAction<&ActionKeys::groupKey>,
                       "The group key an action command must carry for the camera to act on it"),
               OnGige),
        OnlyOn(Integer("ActionGroupMask", kTransport, Rule::RW, 0, UINT32_MAX, 1,
                       GetAction<&ActionKeys::groupMask>, SetAction<&ActionKeys::groupMask>,
                       "The groups of the camera: it acts on an action command whose group mask shares a bit "
                       "with this one, on none while it is 0"),
               OnGige),
    };
    return t;
}

// WO counts as writable here, but a command still can't be written by value: CheckWrite compares
// the type first and no Write function takes commands.
bool Writable(uint32_t mode) {
    return mode == KXCC_XML_ACCESS_RW || mode == KXCC_XML_ACCESS_WO;
}

// The Write functions treat any nonzero result as a refusal, so they depend on KXCC_OK being 0. A
// wrong type is reported before a lack of access.
int CheckWrite(const NodeDef& n, const NodeContext& c, NodeType type) {
    if (n.type != type) return KXCC_E_NOT_SUPPORTED;
    return Writable(AccessOf(n, c)) ? KXCC_OK : KXCC_E_ACCESS_MODE;
}

}  // namespace

const std::vector<NodeDef>& NodeTable() {
    // Built once, at the first call, and thread-safe as a local static. It is const and not
    // rebuilt, so pointers to its rows, as FindNode returns, stay valid for the rest of the run.
    static const std::vector<NodeDef> table = BuildTable();
    return table;
}

// No hook means that the node exists on every device.
bool IsPresent(const NodeDef& n, const Device& d) {
    return n.present == nullptr || n.present(d);
}

// Exact and case-sensitive. A row that matches but is not present on this device gives null, the
// same as no match.
const NodeDef* FindNode(const NodeContext& c, const std::string& name) {
    for (const NodeDef& n : NodeTable())
        if (name == n.name) return IsPresent(n, c.d) ? &n : nullptr;
    return nullptr;
}

// The first entry with the value wins, so values within one node should differ. A node without
// entries gives null.
const EnumEntryDef* FindEntry(const NodeDef& n, uint32_t value) {
    for (const EnumEntryDef& e : n.entries)
        if (e.value == value) return &e;
    return nullptr;
}

// Exact comparison with the symbolic name; the full node name, such as EnumEntry_TriggerMode_On,
// is not matched here.
const EnumEntryDef* FindEntry(const NodeDef& n, const std::string& symbolic) {
    for (const EnumEntryDef& e : n.entries)
        if (symbolic == e.symbolic) return &e;
    return nullptr;
}

// Gives the XML its model name from the same field as the DeviceModelName node; empty when the
// record's layout has none.
std::string DeviceModelName(Device& d) {
    return TextOf(d, DeviceText::Model);
}

std::string FloatText(float v) {
    char buf[32];
    auto [end, ec] = ToChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// The Mono8 entry of PixelFormat becomes EnumEntry_PixelFormat_Mono8.
std::string EntryNodeName(const NodeDef& n, const EnumEntryDef& e) {
    return std::string("EnumEntry_") + n.name + "_" + e.symbolic;
}

bool FindEntryNode(const NodeContext& c, const std::string& name) {
    // Builds each entry's full name and compares, instead of splitting the given one: an
    // underscore can be part of the symbolic, as in YUV422_8, so a split would be ambiguous.
    for (const NodeDef& n : NodeTable())
        for (const EnumEntryDef& e : n.entries)
            if (IsPresent(n, c.d) && name == EntryNodeName(n, e)) return true;
    return false;
}

// The current access mode, worked out anew at each call from the row's rule, the handle's access
// and state, and the usable hook. Reads, writes, commands and the XML all ask here, so they agree.
uint32_t AccessOf(const NodeDef& n, const NodeContext& c) {
    // A handle opened as a monitor may look but not change: its RW nodes show as RO and its
    // commands as NA. asIdleController asks what a controlling handle would be allowed instead.
    bool controller = c.asIdleController || c.r.accessMode != KXCC_ACCESS_MONITOR;
    bool usable = n.usable == nullptr || n.usable(c);
    switch (n.rule) {
        case Rule::RO:
            return KXCC_XML_ACCESS_RO;
        case Rule::WO:
            // There is nothing to read on a command, so one that can't run falls to NA and not to
            // RO.
            return controller && usable ? KXCC_XML_ACCESS_WO : KXCC_XML_ACCESS_NA;
        case Rule::RWIdle:
            // While grabbing, the node is locked but stays readable. Otherwise it follows the RW
            // rule, hence the fallthrough.
            if (Grabbing(c) && !c.asIdleController) return KXCC_XML_ACCESS_RO;
            [[fallthrough]];
        case Rule::RW:
            return controller && usable ? KXCC_XML_ACCESS_RW : KXCC_XML_ACCESS_RO;
    }
    return KXCC_XML_ACCESS_NA;
}

bool IsReadable(const NodeDef& n, const NodeContext& c) {
    // WO and NA remain as unreadable; under the rules above only commands reach those.
    uint32_t mode = AccessOf(n, c);
    return mode == KXCC_XML_ACCESS_RO || mode == KXCC_XML_ACCESS_RW;
}

bool IsPersistent(const NodeDef& n, const NodeContext& c) {
    if (n.type == NodeType::Category || n.type == NodeType::Command) return false;
    // Asks as an idle controller, so Width counts as persistent even while grabbing or on a
    // monitor handle. The usable hook still sees the real state: ExposureTime is left out while
    // ExposureAuto is continuous, when a load could not write it.
    NodeContext idle{c.r, c.d, c.nodes, true};
    return AccessOf(n, idle) == KXCC_XML_ACCESS_RW;
}

int64_t MaxOf(const NodeDef& n, const NodeContext& c) {
    if (n.maxNow == nullptr) return n.max;
    // The moving limit is held between the fixed ones, so the result can't fall below the minimum,
    // even if settings made elsewhere leave no room on the sensor.
    int64_t m = std::max(n.min, std::min(n.max, n.maxNow(c)));
    // For Width with OffsetX at 98, m is 3998; (3998 - 16) / 4 is 995 in whole numbers, so the
    // maximum is 16 + 995 * 4 = 3996.
    return n.min + (m - n.min) / n.inc * n.inc;  // the largest value on the increment
}

int WriteInt(const NodeDef& n, NodeContext& c, int64_t v) {
    if (int status = CheckWrite(n, c, NodeType::Integer)) return status;
    // Increments count from the minimum, and a value off the grid is refused, not rounded: Width
    // 642 gives (642 - 16) % 4 = 2 and fails, 640 gives 0 and passes. The range check comes first,
    // so the difference is not negative.
    if (v < n.min || v > MaxOf(n, c) || (v - n.min) % n.inc != 0) return KXCC_E_PARAMETER;
    n.setInt(c, v);
    return KXCC_OK;
}

int WriteEnum(const NodeDef& n, NodeContext& c, uint32_t v) {
    if (int status = CheckWrite(n, c, NodeType::Enumeration)) return status;
    // A value outside the entry list gives KXCC_E_NOT_FOUND, unlike the other types, whose bad
    // values give KXCC_E_PARAMETER.
    if (FindEntry(n, v) == nullptr) return KXCC_E_NOT_FOUND;
    n.setInt(c, v);
    return KXCC_OK;
}

int WriteFloat(const NodeDef& n, NodeContext& c, double v) {
    if (int status = CheckWrite(n, c, NodeType::Float)) return status;
    // Written as a negated "inside" test on purpose of the comparison rules: each comparison with
    // NaN is false, so testing for "outside" would let it through.
    if (!(v >= n.fmin && v <= n.fmax)) return KXCC_E_PARAMETER;  // NaN fails too
    n.setFloat(c, v);
    return KXCC_OK;
}

int WriteBool(const NodeDef& n, NodeContext& c, int64_t v) {
    if (int status = CheckWrite(n, c, NodeType::Boolean)) return status;
    // Other nonzero values are not taken as true.
    if (v != 0 && v != 1) return KXCC_E_PARAMETER;
    n.setInt(c, v);
    return KXCC_OK;
}

int WriteString(const NodeDef& n, NodeContext& c, const std::string& v) {
    if (int status = CheckWrite(n, c, NodeType::String)) return status;
    // The length is in bytes, so a 16-byte limit holds fewer than 16 characters once some need
    // two. A zero byte inside is refused because the device record's texts end at the first one.
    // An empty string passes and clears the text.
    if (int64_t(v.size()) > n.maxLength || v.find('\0') != std::string::npos) return KXCC_E_PARAMETER;
    n.setString(c, v);
    return KXCC_OK;
}

}  // namespace kxemu
