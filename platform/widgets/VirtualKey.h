#pragma once
// The virtual-key codes that list notifications carry, from Qt key codes.
namespace controls {
int VirtualKey(int qtKey);
} // namespace controls
