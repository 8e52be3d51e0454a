/*
 * Turns a selection and a desktop into a region and a back-to-front list of coloured rectangles,
 * and paints those into a caller's buffer. The constructor makes all the choices; the other public
 * methods only read what it left. It settles the region before it adds windows, because a window
 * outside the region is dropped. Paint divides by the region's size and takes a remainder by the
 * frame's width, so both must be non-empty: ask IsEmpty and FrameSize first.
 */
#include "backends/share/ShareScene.h"

#include <algorithm>
#include <cstring>

namespace kro::share_module {
namespace {

// Inverted edges count as empty too, because Intersect yields them for rectangles that do not
// touch.
bool IsEmptyRect(const ShareRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

ShareRect Intersect(const ShareRect& a, const ShareRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// An empty first rectangle is the start of a union; without the test, a region of zeros would
// stretch the result to the origin. Windows at 64..320 and 336..400 across give 64..400.
ShareRect Enclose(const ShareRect& a, const ShareRect& b) {
    if (IsEmptyRect(a)) {
        return b;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

/// The rectangle counts rows from the top and lies inside the frame.
void Fill(uint8_t* pPixels, ShareSize size, uint32_t uStride, const ShareRect& rect, uint32_t uColor) {
    if (IsEmptyRect(rect)) {
        return;
    }
    // Rows are stored bottom-up: in a frame 360 high, y = 0 is stored row 359.
    const auto rowAt = [&](int32_t y) {
        return pPixels + size_t{size.height - 1 - static_cast<uint32_t>(y)} * uStride +
               static_cast<size_t>(rect.left) * kBytesPerPixel;
    };
    // Blue comes first in memory: 0x3070D0 becomes D0 70 30 FF, the last byte being full opacity.
    const uint8_t pixel[kBytesPerPixel] = {static_cast<uint8_t>(uColor), static_cast<uint8_t>(uColor >> 8),
                                           static_cast<uint8_t>(uColor >> 16), 0xFF};
    const size_t uRowBytes = static_cast<size_t>(rect.right - rect.left) * kBytesPerPixel;
    // Only the first row is built pixel by pixel; the rows below are copies of it.
    uint8_t* pFirstRow = rowAt(rect.top);
    for (size_t i = 0; i < uRowBytes; i += kBytesPerPixel) {
        std::memcpy(pFirstRow + i, pixel, kBytesPerPixel);
    }
    for (int32_t y = rect.top + 1; y < rect.bottom; ++y) {
        std::memcpy(rowAt(y), pFirstRow, uRowBytes);
    }
}

}  // namespace

bool ShareSelection::Shows(const VirtualWindow& window) const {
    if (!window.bVisible || hiddenWindows.contains(window.uHandle) || hiddenProcesses.contains(window.uProcessId)) {
        return false;
    }
    // A shared desktop shows windows that nobody listed; the other types need the window's handle
    // or its process in the selection.
    return eType == KroShareTypeDesktop || windows.contains(window.uHandle) || processes.contains(window.uProcessId);
}

ShareScene::ShareScene(const VirtualDesktop& desktop, const ShareSelection& selection) {
    if (selection.eType != KroShareTypeDesktop) {
        for (const VirtualWindow& window : desktop.windows) {
            if (selection.Shows(window)) {
                m_region = Enclose(m_region, ToShareRect(window.rect));
            }
        }
        // Goes in first, so that it lies behind the windows and fills the gaps between them.
        m_patches.push_back({m_region, selection.uBackgroundColor});
    } else if (selection.display) {
        // An unknown display id adds nothing, so the region stays empty and the windows below are
        // all dropped.
        if (const VirtualDisplay* pDisplay = FindBy(desktop.displays, &VirtualDisplay::uId, *selection.display)) {
            AddDisplay(*pDisplay, selection.portion);
        }
    } else if (selection.portion && !desktop.displays.empty()) {
        // A portion without a display is taken from the first display.
        AddDisplay(desktop.displays.front(), selection.portion);
    }
    for (const VirtualWindow& window : desktop.windows) {
        if (selection.Shows(window)) {
            AddWindow(window);
        }
    }
}

void ShareScene::AddDisplay(const VirtualDisplay& display, const std::optional<ShareRect>& portion) {
    const KroScreenRect& rect = display.rect;
    m_region = ToShareRect(rect);
    m_patches.push_back({m_region, kGroundColor});
    m_patches.push_back({ToShareRect({rect.x, rect.y, rect.width, rect.height / 2}), kSkyColor});
    if (portion) {
        // The portion is relative to the display and is cut to it. On a display at x = 640 that is
        // 320 wide, 100..400 becomes 740..960.
        const auto toX = [&](int32_t x) { return rect.x + std::clamp(x, 0, rect.width); };
        const auto toY = [&](int32_t y) { return rect.y + std::clamp(y, 0, rect.height); };
        // Only the region shrinks. The patches keep the whole display's size, so the horizon stays
        // in place and Paint does the clipping.
        m_region = {toX(portion->left), toY(portion->top), toX(portion->right), toY(portion->bottom)};
    }
}

void ShareScene::AddWindow(const VirtualWindow& window) {
    const ShareRect rect = ToShareRect(window.rect);
    if (IsEmptyRect(Intersect(rect, m_region))) {
        return;
    }
    m_windows.push_back(window.uHandle);
    m_patches.push_back({rect, window.uColor});
    // The bar ends at the window's bottom edge when the window is lower than the bar.
    m_patches.push_back(
        {{rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + kTitleBarHeight)}, kTitleBarColor});
}

bool ShareScene::IsEmpty() const {
    return IsEmptyRect(m_region);
}

ShareSize ShareScene::RegionSize() const {
    return {static_cast<uint32_t>(m_region.right - m_region.left),
            static_cast<uint32_t>(m_region.bottom - m_region.top)};
}

// Never enlarges. A region of 640x360 with a limit of 320x100 first becomes 320x180, then 177x100,
// and rounding down to even numbers gives 176x100. A side of one pixel ends as 0.
ShareSize ShareScene::FrameSize(ShareSize limit) const {
    uint64_t uWidth = RegionSize().width;
    uint64_t uHeight = RegionSize().height;
    if (uWidth > limit.width) {
        uHeight = uHeight * limit.width / uWidth;
        uWidth = limit.width;
    }
    if (uHeight > limit.height) {
        uWidth = uWidth * limit.height / uHeight;
        uHeight = limit.height;
    }
    return {static_cast<uint32_t>(uWidth) & ~1u, static_cast<uint32_t>(uHeight) & ~1u};
}

void ShareScene::Paint(uint8_t* pPixels, ShareSize size, uint32_t uStride, uint32_t uFrameNumber) const {
    const ShareSize region = RegionSize();
    // Edges are scaled, not widths, so patches that touch on the desktop also touch in the frame.
    // The 64-bit product cannot overflow before the division.
    const auto toX = [&](int64_t x) { return static_cast<int32_t>((x - m_region.left) * size.width / region.width); };
    const auto toY = [&](int64_t y) { return static_cast<int32_t>((y - m_region.top) * size.height / region.height); };
    for (const Patch& patch : m_patches) {
        const ShareRect rect = Intersect(patch.rect, m_region);
        Fill(pPixels, size, uStride, {toX(rect.left), toY(rect.top), toX(rect.right), toY(rect.bottom)}, patch.uColor);
    }

    const ShareRect frame{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
    // Moves by its own width with each frame and wraps round: in a frame 320 wide, number 41 gives
    // 328 % 320 = 8. The intersection below cuts it where it would pass the right edge.
    const auto x = static_cast<int32_t>(uint64_t{uFrameNumber} * kMarkerSize % size.width);
    const ShareRect marker{x, frame.bottom - kMarkerSize, x + kMarkerSize, frame.bottom};
    Fill(pPixels, size, uStride, Intersect(marker, frame), kMarkerColor);
}

}  // namespace kro::share_module
