// The displays, applications and windows that the sharing module offers in place of a real screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kro/KroScreenTypes.h"

namespace kro::share_module {

// Colours are 0xRRGGBB. A display is sky above and ground below, and a window has a title bar, so that a picture shows
// which way up it is. A marker moves along the bottom edge of every frame.
inline constexpr uint32_t kSkyColor = 0x3070D0;
inline constexpr uint32_t kGroundColor = 0x306030;
inline constexpr uint32_t kTitleBarColor = 0x202020;
inline constexpr uint32_t kMarkerColor = 0xFFFFFF;
inline constexpr int32_t kTitleBarHeight = 16;
inline constexpr int32_t kMarkerSize = 8;

struct VirtualDisplay {
    uint64_t uId;
    std::string name;
    std::string connector;
    KroScreenRect rect;
};

struct VirtualApplication {
    uint32_t uProcessId;
    std::string name;
};

struct VirtualWindow {
    uint64_t uHandle;
    uint32_t uProcessId;
    std::string title;
    KroScreenRect rect;
    uint32_t uColor;
    bool bVisible = true;
    uint32_t uAffinity = 0;
};

/// All rectangles are in one plane, whose origin is the top left corner of the first display.
struct VirtualDesktop {
    std::vector<VirtualDisplay> displays;
    std::vector<VirtualApplication> applications;
    std::vector<VirtualWindow> windows;  ///< Back to front.
};

inline constexpr uint64_t kMainDisplay = 1000001;
inline constexpr uint64_t kSideDisplay = 1000002;
inline constexpr uint32_t kEditorProcess = 4100;
inline constexpr uint32_t kChatProcess = 4200;
inline constexpr uint64_t kDocumentWindow = 0x10010;
inline constexpr uint64_t kPaletteWindow = 0x10020;
inline constexpr uint64_t kChatWindow = 0x20010;
inline constexpr uint64_t kHiddenWindow = 0x20020;
inline constexpr uint32_t kDocumentColor = 0xE0C040;
inline constexpr uint32_t kPaletteColor = 0x40C0C0;
inline constexpr uint32_t kChatColor = 0xD03030;

/// The desktop of a freshly loaded module.
inline VirtualDesktop DefaultDesktop() {
    return {
        {{kMainDisplay, R"(\\.\DISPLAY1)", "VIRT-1", {0, 0, 640, 360}},
         {kSideDisplay, R"(\\.\DISPLAY2)", "VIRT-2", {640, 0, 320, 240}}},
        {{kEditorProcess, R"(Office\Editor)"}, {kChatProcess, "Chat"}},
        {{kDocumentWindow, kEditorProcess, "Document", {64, 48, 256, 192}, kDocumentColor},
         {kPaletteWindow, kEditorProcess, "Palette", {336, 48, 64, 96}, kPaletteColor},
         {kChatWindow, kChatProcess, "Chat", {448, 160, 160, 128}, kChatColor},
         {kHiddenWindow, kChatProcess, "Chat settings", {16, 256, 96, 64}, kChatColor, false}},
    };
}

/// The first of the items whose field has the value, or null.
template <class Items, class Field, class Value>
auto FindBy(Items& items, Field field, const Value& value) -> decltype(items.data()) {
    for (auto& item : items) {
        if (item.*field == value) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace kro::share_module
