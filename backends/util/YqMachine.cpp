/*
 * Keeps one process-wide record of settings that the functions in yqControl write and the global
 * functions read back. Each access takes the lock anew and hands out a copy, so two reads in a row
 * may straddle a change.
 */
#include <map>
#include <mutex>

#include "backends/util/YqControl.h"
#include "backends/util/YqNative.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"

namespace {

struct Machine {
    WIN_OS eVersion = WIN_OS_Current;
    std::string model;
    std::string hiddenSymbol;
    std::map<uint32_t, uint32_t> debugValues;
};

CYqGuarded<Machine>& TheMachine() {
    static CYqNeverDestroyed<CYqGuarded<Machine>> s_machine;
    return *s_machine;
}

}  // namespace

WIN_OS ZubGetOSVersion() {
    return TheMachine().Lock()->eVersion;
}

std::string kro_get_devicemodel() {
    return TheMachine().Lock()->model;
}

uint32_t CKroDebugConfig::GetValue(uint32_t uKey) {
    // The named guard holds the lock until the return, so the iterator is still valid when its
    // value is read.
    const auto machine = TheMachine().Lock();
    const auto it = machine->debugValues.find(uKey);
    return it != machine->debugValues.end() ? it->second : kUnset;
}

// Hides at most one name, since a second HideSymbol replaces the first.
bool YqIsSymbolHidden(const char* pName) {
    return TheMachine().Lock()->hiddenSymbol == pName;
}

namespace yqControl {

void SetOSVersion(WIN_OS eVersion) {
    TheMachine().Lock()->eVersion = eVersion;
}

void SetDeviceModel(const std::string& model) {
    TheMachine().Lock()->model = model;
}

void SetDebugValue(uint32_t uKey, uint32_t uValue) {
    TheMachine().Lock()->debugValues[uKey] = uValue;
}

void HideSymbol(const std::string& name) {
    TheMachine().Lock()->hiddenSymbol = name;
}

// Swaps in a default record, which also forgets each debug value.
void ResetMachine() {
    TheMachine().Store({});
}

}  // namespace yqControl
