// What the sharing module offers for sharing: displays, applications and windows.
#pragma once

#include "kro/KroScreenTypes.h"
#include "platform/share/ShareFrame.h"

namespace kro {

/// The other way about from eKroScreenSourceType.
enum ShareSourceType : uint32_t {
    ShareSourceType_Unknown = 0,
    ShareSourceType_Application = 1,
    ShareSourceType_Desktop = 2,
};

enum ShareSourceEvent : uint32_t {
    ShareSourceEvent_Added = 0,
    ShareSourceEvent_Deleted = 1,
    ShareSourceEvent_Shared = 3,
    ShareSourceEvent_Unshared = 4,
    ShareSourceEvent_ListChanging = 5,  ///< Carries no source.
    ShareSourceEvent_ListChanged = 6,   ///< Carries no source.
};

/// A display or an application. Its id is the same in every enumerator.
class IShareSource {
public:
    virtual uint64_t GetId() = 0;
    virtual ShareSourceType GetType() = 0;
    virtual bool IsShared() = 0;
    /// Fills and returns pScratch, or returns null for a source that has no place on the screen.
    virtual const ShareRect* GetRect(ShareRect* pScratch, uint32_t uFlags) = 0;
    /// Writes zero-terminated text, cut to fit.
    virtual ShareResult GetName(char* pBuffer, uint32_t uSize) = 0;
    virtual ShareResult GetData(void* pBuffer, uint32_t uSize) = 0;
    /// The native handle, or 0.
    virtual uint64_t GetHandle() = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IShareSource() = default;
};

class IShareSourceEnumSink {
public:
    /// Called on a thread of the module.
    virtual ShareResult OnShareSourceEvent(ShareSourceEvent eEvent, IShareSource* pSource) = 0;

protected:
    ~IShareSourceEnumSink() = default;
};

class IShareSourceEnumerator {
public:
    virtual ShareSourceType GetSourceType() = 0;
    /// Null waits for a running call into the sink, so it must not be passed under the module lock.
    virtual void SetSink(IShareSourceEnumSink* pSink) = 0;
    /// Brings the list up to date; the differences follow as events. Never waits for the event thread.
    virtual void Refresh() = 0;
    virtual ShareResult GetSourceCount(int32_t* pCount) = 0;
    /// The source comes with a reference for the caller; kShareFailed past the end.
    virtual ShareResult GetSource(int32_t iIndex, IShareSource** ppSource) = 0;

protected:
    ~IShareSourceEnumerator() = default;
};

enum ShareWindowOption : uint32_t {
    ShareWindowOption_All = 0,
    ShareWindowOption_Visible = 1,
    ShareWindowOption_Shareable = 2,
};

class WindowCallback {
public:
    /// False ends the enumeration.
    virtual bool OnWindow(const KroWindowInfo& window) = 0;
    virtual ~WindowCallback() = default;
};

}  // namespace kro
