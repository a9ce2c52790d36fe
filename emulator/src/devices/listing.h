// The device lists that enumerations hand out.
#pragma once

#include <vector>

#include "core/device.h"

namespace kxemu {

// Fills `list` with copies of the found devices' records, kept for the calling thread until it
// enumerates again; at most KXCC_MAX_DEVICE_NUM of them.
void ListCopies(const std::vector<Device*>& found, KX_CC_DEVICE_INFO_LIST* list);

}  // namespace kxemu
