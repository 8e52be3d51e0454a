#include "backends/video/Surface.h"

#include "backends/video/DaxControl.h"
#include "platform/util/YqNeverDestroyed.h"

namespace tolan {
namespace {

struct Surfaces {
    /// Handles are never used twice, and lie far from the small numbers that hosts and tests make up.
    uintptr_t uNextHandle = uintptr_t{0x5F} << 56;
    std::map<void*, std::shared_ptr<CYqGuarded<Surface>>> byHandle;
};

CYqGuarded<Surfaces>& TheSurfaces() {
    static CYqNeverDestroyed<CYqGuarded<Surfaces>> s_surfaces;
    return *s_surfaces;
}

}  // namespace

std::shared_ptr<CYqGuarded<Surface>> FindSurface(void* pHandle) {
    const auto surfaces = TheSurfaces().Lock();
    const auto it = surfaces->byHandle.find(pHandle);
    return it == surfaces->byHandle.end() ? nullptr : it->second;
}

}  // namespace tolan

using namespace tolan;

void* daxControl::CreateSurface(uint32_t uWidth, uint32_t uHeight) {
    std::optional<COwnedPicture> pixels = COwnedPicture::Create(kro::KroRGB24, uWidth, uHeight);
    if (!pixels) {
        return nullptr;
    }
    const auto surfaces = TheSurfaces().Lock();
    void* pHandle = reinterpret_cast<void*>(surfaces->uNextHandle++);
    surfaces->byHandle[pHandle] = std::make_shared<CYqGuarded<Surface>>(Surface{std::move(*pixels)});
    return pHandle;
}

daxControl::SurfaceSnapshot daxControl::SnapshotSurface(void* pSurface) {
    const auto pFound = FindSurface(pSurface);
    if (!pFound) {
        return {};
    }
    const auto surface = pFound->Lock();
    const Picture& view = surface->pixels.View();
    SurfaceSnapshot snapshot{view.Width(), view.Height(), {}, surface->uPicturesDrawn, surface->uLastTimestamp};
    const std::vector<uint8_t>& bytes = surface->pixels.Bytes();
    for (size_t i = 0; i < bytes.size(); i += 3) {
        snapshot.pixels.push_back(uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    }
    return snapshot;
}

void daxControl::DestroySurface(void* pSurface) {
    TheSurfaces().Lock()->byHandle.erase(pSurface);
}
