// What a capturer has been told to share, and the picture that follows from it. Pure logic: no lock, no thread.
#pragma once

#include <optional>
#include <set>

#include "backends/share/VirtualDesktop.h"
#include "platform/share/ShareFrame.h"

namespace kro::share_module {

inline constexpr uint32_t kBytesPerPixel = 4;

struct ShareSelection {
    eKroShareType eType = KroShareTypeNull;
    std::optional<uint64_t> display;
    std::optional<ShareRect> portion;
    std::set<uint64_t> windows;
    std::set<uint32_t> processes;
    std::set<uint64_t> hiddenWindows;
    std::set<uint32_t> hiddenProcesses;
    uint32_t uBackgroundColor = 0;

    /// Whether the window is in the picture. Hiding wins over sharing.
    bool Shows(const VirtualWindow& window) const;
};

class ShareScene {
public:
    ShareScene(const VirtualDesktop& desktop, const ShareSelection& selection);

    /// True when nothing of the selection is on the desktop.
    bool IsEmpty() const;
    /// The part of the desktop that the picture shows.
    const ShareRect& Region() const { return m_region; }
    ShareSize RegionSize() const;
    const std::vector<uint64_t>& Windows() const { return m_windows; }

    /// The region scaled down, in proportion and to even numbers, until it is within the limit.
    ShareSize FrameSize(ShareSize limit) const;
    /// Paints bottom-up BGRA rows.
    void Paint(uint8_t* pPixels, ShareSize size, uint32_t uStride, uint32_t uFrameNumber) const;

private:
    struct Patch {
        ShareRect rect;
        uint32_t uColor;
    };

    void AddDisplay(const VirtualDisplay& display, const std::optional<ShareRect>& portion);
    void AddWindow(const VirtualWindow& window);

    ShareRect m_region{};
    std::vector<Patch> m_patches;  ///< Back to front.
    std::vector<uint64_t> m_windows;
};

inline ShareRect ToShareRect(const KroScreenRect& rect) {
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

}  // namespace kro::share_module
