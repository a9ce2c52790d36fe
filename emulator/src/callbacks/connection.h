// A device's connection as its handles live it: losing it stops their grabs and tells each
// through its exception callback (KxEmu_SetDeviceConnected, KxEmu_DisconnectFor), and the restart
// that the DeviceReset node asks for.
#pragma once

namespace kxemu {

// Drops the device of a handle as a reset does (its handles hear of it through the exception
// callback and stay unusable) and brings it back after a moment, listed and ready to be opened.
int RestartDevice(void* handle);

}  // namespace kxemu
