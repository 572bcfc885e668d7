// The COM ports present on Windows: asked of the device setup and of the
// serial-port map, never by opening a port (an open raises DTR, which resets
// most boards).
#include "link/port_list_win32.h"

#include <windows.h>

// The GUIDs of the Ports class and the COM-port interface are defined in
// this one file.
#include <initguid.h>

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>
#include <winioctl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "platform/utf16_win32.h"

namespace {

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The four hex digits after `key` ("VID_") in the device id `id`, in lower
// case as USB ids are usually written; "" when there are none.
std::string idAfter(const std::string& id, std::string_view key) {
    std::string upper = upperCase(id);
    std::size_t at = upper.find(key);
    if (at == std::string::npos) return {};
    std::string digits = upper.substr(at + key.size(), 4);
    if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), isHexDigit)) return {};
    for (char& c : digits)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return digits;
}

// The vendor and product ids in an id with VID_2341 and PID_0043 in it
// (USB\…, and FTDIBUS\VID_0403+PID_6001…); false when it has none.
bool usbIdsIn(const std::string& id, UsbFacts& usb) {
    usb.vendorId = idAfter(id, "VID_");
    usb.productId = idAfter(id, "PID_");
    return !usb.vendorId.empty() && !usb.productId.empty();
}

std::vector<std::string> idParts(const std::string& id) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash; (slash = id.find('\\', start)) != std::string::npos; start = slash + 1)
        parts.push_back(id.substr(start, slash - start));
    parts.push_back(id.substr(start));
    return parts;
}

// Whether `id` names a whole USB device, "USB\VID_v&PID_p\…", rather than
// one interface of it ("…&MI_00\…") or a device of another bus.
bool isUsbDevice(const std::string& id) {
    std::vector<std::string> parts = idParts(upperCase(id));
    return parts.size() == 3 && parts[0] == "USB" && parts[1].find("&MI_") == std::string::npos;
}

// The serial number in a USB device's instance id, "USB\VID_v&PID_p\serial".
// For a device without one Windows makes the last part up, with "&" in it.
std::string serialIn(const std::string& id) {
    if (!isUsbDevice(id)) return {};
    std::string last = idParts(id).back();
    return last.find('&') == std::string::npos ? last : std::string();
}

// A port that is a whole USB device carries its own serial number; one
// that is an interface of a USB device, or a device its driver made on top
// of one (FTDI's), has it on the device above.
std::string serialNumberOf(const ComDeviceFacts& facts) {
    if (isUsbDevice(facts.instanceId)) return serialIn(facts.instanceId);
    return serialIn(facts.parentInstanceId);
}

// What the ids say of a device on USB; nothing for one that is not.
std::optional<UsbFacts> usbFactsOf(const ComDeviceFacts& facts) {
    UsbFacts usb;
    for (const std::string* id : {&facts.hardwareId, &facts.instanceId, &facts.parentInstanceId}) {
        if (!usbIdsIn(*id, usb)) continue;
        usb.serial = serialNumberOf(facts);
        return usb;
    }
    return std::nullopt;
}

// Which of a Bluetooth device's two serial ports the instance id names:
// "BTHENUM\{service}_…\7&1E2F3A4B&0&001122334455_C00000000" carries the
// paired device's address (the outgoing port), the incoming port's is all
// zeros. none for an id of another bus, or one that shows neither.
BluetoothSide bluetoothSideOf(const std::string& instanceId) {
    std::vector<std::string> parts = idParts(upperCase(instanceId));
    if (parts.size() != 3 || parts[0] != "BTHENUM") return BluetoothSide::none;
    const std::string& last = parts[2];
    std::size_t start = last.rfind('&');
    start = start == std::string::npos ? 0 : start + 1;
    std::string address = last.substr(start, last.find('_', start) - start);
    if (address.size() != 12 || !std::all_of(address.begin(), address.end(), isHexDigit)) return BluetoothSide::none;
    return address == "000000000000" ? BluetoothSide::incoming : BluetoothSide::outgoing;
}

// ---- the system's answers ------------------------------------------------

// A text property of a device; of a list of texts (the hardware ids), the
// first. "" when the device has none.
std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD type = 0;
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
    if (size == 0 || (type != REG_SZ && type != REG_MULTI_SZ)) return {};
    // One more character than asked for, so that the text always ends.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(text.data()), size,
                                           nullptr))
        return {};
    return narrowed(std::wstring_view(text.data()));
}

std::string instanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD size = 0;
    SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<wchar_t> id(size + 1, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id.data(), size, nullptr)) return {};
    return narrowed(std::wstring_view(id.data()));
}

std::string parentInstanceId(DEVINST device) {
    DEVINST parent = 0;
    ULONG length = 0;
    if (CM_Get_Parent(&parent, device, 0) != CR_SUCCESS || CM_Get_Device_ID_Size(&length, parent, 0) != CR_SUCCESS)
        return {};
    std::vector<wchar_t> id(length + 1, L'\0');
    if (CM_Get_Device_IDW(parent, id.data(), length + 1, 0) != CR_SUCCESS) return {};
    return narrowed(std::wstring_view(id.data()));
}

// A text value of an open registry key; "" when it has none.
std::string registryText(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS) return {};
    return narrowed(std::wstring_view(text.data()));
}

// The port name its driver gave the device, kept in the device's own key.
std::string portName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) return {};
    std::string name = registryText(key, L"PortName");
    RegCloseKey(key);
    return name;
}

// The devices present of one kind: `flags` DIGCF_DEVICEINTERFACE makes
// `guid` an interface, otherwise a device class.
void addDevices(const GUID& guid, DWORD flags, std::vector<ComDeviceFacts>& devices) {
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | flags);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        devices.push_back({portName(set, device), deviceProperty(set, device, SPDRP_FRIENDLYNAME),
                           deviceProperty(set, device, SPDRP_HARDWAREID), instanceId(set, device),
                           parentInstanceId(device.DevInst)});
    }
    SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

std::uint32_t comPortNumber(const std::string& portName) {
    if (portName.size() < 4 || portName.size() > 13 || upperCase(portName.substr(0, 3)) != "COM") return 0;
    if (portName[3] == '0') return 0;
    std::uint64_t number = 0;
    for (char c : portName.substr(3)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number <= UINT32_MAX ? static_cast<std::uint32_t>(number) : 0;
}

std::vector<ListedPort> comPorts(const std::vector<ComDeviceFacts>& devices, const std::vector<SerialMapEntry>& map) {
    std::map<std::uint32_t, ListedPort> byNumber;
    for (const ComDeviceFacts& facts : devices) {
        std::uint32_t number = comPortNumber(facts.portName);
        // A device that is both in the Ports class and has the interface
        // comes twice; its first answer stands.
        if (number == 0 || byNumber.count(number) != 0) continue;
        ListedPort& port = byNumber[number];
        port.friendlyName = facts.friendlyName;
        port.usb = usbFactsOf(facts);
        port.bluetooth = bluetoothSideOf(facts.instanceId);
    }
    for (const SerialMapEntry& entry : map) {
        std::uint32_t number = comPortNumber(entry.portName);
        if (number == 0) continue;
        ListedPort& port = byNumber[number];
        if (port.device.empty()) port.device = entry.device;
    }
    std::vector<ListedPort> ports;
    for (auto& [number, port] : byNumber) {
        port.number = number;
        ports.push_back(port);
    }
    return ports;
}

std::vector<ComDeviceFacts> setupComPorts() {
    std::vector<ComDeviceFacts> devices;
    addDevices(GUID_DEVCLASS_PORTS, 0, devices);
    // Some drivers put their ports in a class of their own (modems, for
    // example) and offer only the interface.
    addDevices(GUID_DEVINTERFACE_COMPORT, DIGCF_DEVICEINTERFACE, devices);
    return devices;
}

std::vector<SerialMapEntry> serialMapPorts() {
    std::vector<SerialMapEntry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return entries;
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName, &longestData,
                         nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<wchar_t> name(longestName + 1);
        std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
        for (DWORD i = 0;; ++i) {
            DWORD nameLength = DWORD(name.size());
            DWORD dataSize = DWORD((data.size() - 1) * sizeof(wchar_t));
            DWORD type = 0;
            std::fill(data.begin(), data.end(), L'\0');
            LONG result = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &dataSize);
            if (result == ERROR_NO_MORE_ITEMS) break;
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            entries.push_back(
                {narrowed(std::wstring_view(name.data(), nameLength)), narrowed(std::wstring_view(data.data()))});
        }
    }
    RegCloseKey(key);
    return entries;
}

// Windows numbers its ports itself: there are no comN links to look for.
std::vector<ListedPort> listPorts(const std::string& /*linkFolder*/) {
    return comPorts(setupComPorts(), serialMapPorts());
}
