// Captured frames, and the buffers that the client gives the sharing module to draw them into.
#pragma once

#include <cstdint>

namespace kro {

/// A module call's answer: 0 is success. MapShareEngineResult turns it into a result of the library.
using ShareResult = int32_t;
inline constexpr ShareResult kShareOk = 0;
inline constexpr ShareResult kShareNothingToDo = -305;
inline constexpr ShareResult kShareFailed = 0x46004001;
inline constexpr ShareResult kShareInvalidArgument = 0x46004003;
inline constexpr ShareResult kShareNotSupported = 0x46004129;

/// Pixel layouts, named by their bytes in memory. The rows of all of them are stored bottom-up.
enum ShareFormat : uint32_t {
    ShareFormat_RGBA = 1,
    ShareFormat_ARGB = 2,
    ShareFormat_RGB = 3,
    ShareFormat_BGRA = 4,
    ShareFormat_ABGR = 5,
    ShareFormat_BGR = 6,
};

/// Aligned as one word, so that every compiler makes a std::atomic of it without a support library.
struct alignas(uint64_t) ShareSize {
    uint32_t width;
    uint32_t height;

    bool operator==(const ShareSize&) const = default;
};

/// Right and bottom are exclusive.
struct ShareRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool operator==(const ShareRect&) const = default;
};

/// Memory for one frame. It has no lock. The client may keep and re-describe the memory after the frame was
/// delivered, so a buffer serves one frame only.
class ShareFrameBuffer {
public:
    virtual ShareResult UpdateFormat(uint32_t uWidth, uint32_t uHeight, uint32_t uStride) = 0;
    virtual ShareResult UpdateTimestamp(uint32_t uTimestamp) = 0;
    virtual uint8_t* GetBuffer() = 0;
    virtual uint32_t GetBufferSize() = 0;
    virtual uint32_t GetStride() = 0;
    /// The video engine's own check of the sample behind the buffer.
    virtual bool CheckSample() = 0;
    virtual ~ShareFrameBuffer() = default;
    /// Deletes the buffer.
    virtual void Destroy() = 0;
};

class ShareFrameBufferFactory {
public:
    /// A stride of 0 leaves it to the buffer; a timestamp (ms) of 0 means now. Null when there is no buffer.
    virtual ShareFrameBuffer* Create(ShareFormat eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uStride,
                                     uint32_t uTimestamp) = 0;
    virtual ~ShareFrameBufferFactory() = default;
};

/// One captured picture, valid during IShareCaptureEngineSink::OnCaptureData.
class IShareFrame {
public:
    /// The client's buffer that holds the pixels, or null when they are in the module's own memory.
    virtual ShareFrameBuffer* GetFrameBuffer() = 0;
    virtual uint32_t GetTimestamp() = 0;
    virtual uint8_t* GetData() = 0;
    virtual int32_t GetDataLength() = 0;
    virtual int32_t GetStride() = 0;
    virtual ShareFormat GetFormat() = 0;
    virtual void GetSize(uint32_t* pWidth, uint32_t* pHeight) = 0;

protected:
    ~IShareFrame() = default;
};

}  // namespace kro
