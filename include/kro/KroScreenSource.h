// Lists of what can be shared: displays, applications and windows. Release all of these objects before the last
// KroUninit, which unloads the sharing module behind them.
#pragma once

#include "kro/KroScreenTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

enum eKroScreenSourceType : uint32_t {
    KroScreenSourceType_Desktop = 1,
    KroScreenSourceType_Application = 2,
    KroScreenSourceType_Camera = 3,  ///< A source that the host implements; its id is the camera's unique name.
};

KRO_DECLARE_IID(IKroScreenSource, "57DBE889-08BE-4D71-8053-6485F52F96D6");

/// Something to share. It stays readable after it has left its enumerator's list. A null pointer, or a length below 1,
/// is answered with KRO_E_INVALIDARG.
class KRO_INTERFACE IKroScreenSource : public IKroUnknown {
public:
    virtual KroResult GetSourceType(eKroScreenSourceType* pType) = 0;
    /// Writes the id, a decimal number, as zero-terminated text cut to the buffer. `*pLength` is the buffer's size on
    /// entry and the text's length on return.
    virtual KroResult GetSourceId(char* pBuffer, uint32_t* pLength) = 0;
    /// The same for the name. A display's device path is cut to the part after its last backslash.
    virtual KroResult GetSourceName(char* pBuffer, int32_t* pLength) = 0;
    /// Has the sharing module write its own data for the source into a buffer of `*pSize` bytes.
    virtual KroResult GetSourceData(void* pBuffer, uint32_t* pSize) = 0;
    /// The source's place on the desktop; all 0 when it has none.
    virtual KroResult GetSourceRect(KroScreenRect* pRect) = 0;
    /// The sharing module's flag for the source: whether it is being shared.
    virtual KroResult GetSourceFlag(bool* pFlag) = 0;
    /// The native handle, or the id when there is none.
    virtual uint64_t GetSourceHandle() = 0;
};

enum eKroScreenSourceEvent : uint32_t {
    KroScreenSourceAdded = 0,
    KroScreenSourceRemoved = 1,
    KroScreenSourceShared = 2,
    KroScreenSourceUnshared = 3,
    KroScreenSourceListChanging = 4,  ///< About the whole list: comes without a source.
    KroScreenSourceListChanged = 5,   ///< Likewise.
};

class IKroScreenSourceEnumerator;

class KRO_INTERFACE IKroScreenSourceEnumeratorEventObserver {
public:
    /// Called on a thread of the sharing module, after the list has changed and while it is locked. The observer may
    /// call the enumerator, but must not destroy it or wait for another thread that uses it. Add a reference to keep
    /// the source.
    virtual KroResult OnScreenSourceEvent(IKroScreenSourceEnumerator* pEnumerator, eKroScreenSourceEvent eEvent,
                                          IKroScreenSource* pSource) = 0;
    virtual ~IKroScreenSourceEnumeratorEventObserver() = default;
};

KRO_DECLARE_IID(IKroScreenSourceEnumerator, "D62940E9-B60E-4538-A693-7DEECA113408");

/// The displays or the applications, in the order in which they appeared; the list keeps itself current. It is empty
/// when the sharing module is missing.
class KRO_INTERFACE IKroScreenSourceEnumerator : public IKroMediaEventNotifier {
public:
    virtual KroResult GetNumber(uint32_t* pCount) = 0;
    /// The source comes with a reference for the caller. KRO_E_FAIL for an index outside the list or a null pointer.
    virtual KroResult GetSource(int32_t iIndex, IKroScreenSource** ppSource) = 0;
    /// Asks the sharing module to look again; what it finds arrives as events. KRO_E_FAIL without the module.
    virtual KroResult Refresh() = 0;
    /// Always answers KRO_E_FAIL.
    virtual KroResult ReservedSource(IKroScreenSource* pSource) = 0;
    /// The enumerator holds no reference: remove an observer before destroying it.
    virtual KroResult AddObserver(IKroScreenSourceEnumeratorEventObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroScreenSourceEnumeratorEventObserver* pObserver) = 0;
};

class KRO_INTERFACE IKroWindowCallback {
public:
    virtual ~IKroWindowCallback() = default;
    /// Called once per window on the thread of EnumWindows; false ends the pass. Other threads' calls into the sharing
    /// module wait meanwhile.
    virtual bool OnWindow(const KroWindowInfo& window) = 0;
};

/// Lists the windows on request. Not reference counted: Release, or `delete`, destroys it.
class KRO_INTERFACE IKroWindowEnumerator {
public:
    enum Option : uint32_t {
        Option_All = 0,
        Option_Visible = 1,
        Option_Shareable = 2,  ///< Any higher value means this too.
    };

    virtual ~IKroWindowEnumerator() = default;
    /// False for a null callback, and when the sharing module is missing or fails.
    virtual bool EnumWindows(IKroWindowCallback* pCallback, Option eOption) = 0;
    virtual void Release() = 0;
};

}  // namespace kro
