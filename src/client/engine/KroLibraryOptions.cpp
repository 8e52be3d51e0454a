// The process-wide options. They take no lock: the engines guard what they are given.
#include <algorithm>

#include "core/KroGlobals.h"
#include "core/KroOptionTable.h"
#include "core/KroTrace.h"
#include "engine/KroLibraryState.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/rtp/RTPLibrary.h"
#include "platform/util/YqSystem.h"
#include "platform/video/DaxLibrary.h"
#include "screen/KroAsModule.h"

using namespace kro;

namespace {

// SetTimerResolution writes under this key and GetTimerResolution reads under it, both with
// KroSessionType_Audio; changing the key or the session type in one of them alone would make the
// getter miss what was set.
constexpr char kTimerResolutionKey[] = "audio_timer_resolution";
// Both bounds are inclusive, so 1 and 7 pass while 0 and 8 are refused. The lower one is also what
// GetTimerResolution answers when nothing is stored.
constexpr uint32_t kMinTimerResolution = 1;
constexpr uint32_t kMaxTimerResolution = 7;
// An exclusive bound: SetVideoFramework accepts 0 to 3.
constexpr uint32_t kVideoFrameworks = 4;

/// The owner of the option tables: the options themselves are the process's.
struct Call {
    // Stays null for the setters, which start from an empty Call. Getter rows may pass it on,
    // because KroGetMediaEngineOption refuses a null pointer before it builds the Call.
    uint32_t* pSize = nullptr;  ///< Where a getter may write the length back.
};

// Folds every code other than KRO_S_OK into KRO_E_FAIL, so callers of the options that use it
// cannot tell one platform failure from another.
KroResult OkOrFail(KroResult result) {
    return result == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

// A fixed answer for an option that does nothing. The result is a template argument so that the
// handler needs no capture; pointer and size are ignored, so even a null pointer gets this answer.
template <KroResult result>
constexpr auto Answers() {
    return Unchecked([](Call&, void*, uint32_t) { return result; });
}

/// Refuses only a null pointer.
template <typename F>
constexpr auto AnySize(F handler) {
    // With a minimum of 0 no length is too short, so the handler has to deal with a length of 0
    // itself.
    return Bytes(0, handler, SizeRule::kMinimum);
}

// The RTP option number is a template argument, which leaves the handler without captures and lets
// the row sit in a constexpr table. The size must match exactly unless the row asks for kMinimum,
// as option 2 does.
template <uint32_t uRtpOption>
constexpr auto ToRtp(uint32_t uSize, SizeRule::Kind eKind = SizeRule::kExact) {
    return Bytes(
        uSize, [](Call&, void* p, uint32_t u) { return OkOrFail(nasp::NASPSetOption(uRtpOption, p, u)); }, eKind);
}

// The counterpart of ToRtp for reading. The length goes on as the caller's own pointer and not as
// the checked number, so that NASPGetOption is able to write a length back through it.
template <uint32_t uRtpOption>
constexpr auto FromRtp(uint32_t uSize, SizeRule::Kind eKind = SizeRule::kExact) {
    return Bytes(
        uSize, [](Call& call, void* p, uint32_t) { return OkOrFail(nasp::NASPGetOption(uRtpOption, p, call.pSize)); },
        eKind);
}

// The text has no terminator, so the log gets its address.
void TraceText(const char* pName, const void* pText, uint32_t uSize) {
    KRO_INFO("KroSetMediaEngineOption, set " << pName << " to " << pText << ", size = " << uSize);
}

// The shared body of the path options. The text travels with its length because it has no
// terminator, so pSet must never be swapped for a function that takes a bare C string.
KroResult SetPath(const char* pName, KroResult (*pSet)(const char*, uint32_t), const void* pPath, uint32_t uSize) {
    TraceText(pName, pPath, uSize);
    return OkOrFail(pSet(static_cast<const char*>(pPath), uSize));
}

// Writes one of the atomics in KroLibraryState.h. An engine takes those over when it is created,
// so a change here is meant for engines created afterwards, not for those already running.
void SetEngineFlag(const char* pName, std::atomic<bool>& flag, const void* pValue) {
    flag = ReadValue<bool>(pValue);
    KRO_INFO("KroSetMediaEngineOption, set " << pName << " to " << flag);
}

// Unlike the options that go through OkOrFail, this one returns the trace module's own result
// unchanged.
KroResult SetTraceMaxLevel(Call&, int32_t iLevel) {
    KRO_INFO("KroSetMediaEngineOption, set max level to " << iLevel);
    return KroSetTraceMaxLevel(iLevel);
}

// One word of flags serves two receivers: the platform gets all of it, while the screen share
// module gets only an on or off drawn from its own bits. The answer is the platform's alone, and
// the screen share switch is set even when the platform call fails.
KroResult SetDataDumpFlag(Call&, uint32_t uFlag) {
    const KroResult res = OkOrFail(tolan::TolanDaxSetDataDumpFlag(uFlag));
    // Comparing with the whole mask turns the dump on only if all bits of KroDataDump_ScreenShare
    // are set; a word without them turns it off again.
    CKroAsModule::EnableScreenShareDump((uFlag & KroDataDump_ScreenShare) == KroDataDump_ScreenShare);
    KRO_INFO("KroSetMediaEngineOption, set data dump flag to " << uFlag << KRO_PAIR(res));
    return res;
}

// A value of 4 or more is refused before it reaches the platform; for 0 to 3 the platform's result
// is returned as it is.
KroResult SetVideoFramework(Call&, uint32_t uFramework) {
    return uFramework < kVideoFrameworks ? tolan::TolanDaxSetVideoFramework(uFramework) : KRO_E_INVALIDARG;
}

void SetSystemBufferPool(Call&, bool bUse) {
    tolan::TolanDaxSetSystemBufferPool(bUse);
    KRO_INFO("KroSetMediaEngineOption, KroOption_UseSystemBufferPool " << bUse);
}

KroResult SetTimerResolution(Call&, uint32_t uResolution) {
    // Checked before the store is touched, so a refused value leaves the earlier one in place.
    if (uResolution < kMinTimerResolution || uResolution > kMaxTimerResolution) {
        return KRO_E_INVALIDARG;
    }
    // Storing is best effort: without a config helper the value is not kept, yet the call still
    // answers KRO_S_OK.
    if (const auto pConfig = GetConfigHelper()) {
        pConfig->SetKroConfig(KroSessionType_Audio, kTimerResolutionKey, kroStore::KroConfigData(uResolution));
    }
    return KRO_S_OK;
}

KroResult ActivatePicker(Call&, const ContentSharingPickerActivation& activation) {
    // The request carries a number, not a bool, and any value other than 0 counts as activated.
    const bool bActivated = activation.bActivated != 0;
    const ShareResult result = CKroAsModule::ActivateContentSharingPicker(bActivated, activation.uMode);
    KRO_INFO("KroSetMediaEngineOption, ContentSharingPicker activated = " << bActivated << ", mode = "
                                                                          << activation.uMode << ", res = " << result);
    return static_cast<KroResult>(result);
}

// The sign of iConfigure chooses among three cases: 0 leaves the configuration alone, a positive
// value enables it and a negative one disables it. With -1, for example, the module is called with
// false and the filled config. Activation follows in all three cases and alone decides the answer;
// the result of configuring is only logged.
KroResult ConfigurePicker(Call& call, const ContentSharingPickerRequest& request) {
    if (request.iConfigure != 0) {
        ContentSharingPickerConfig config{};
        config.uPickerByte = request.uPickerByte;
        config.uRange = request.uRange;
        // The ranges copy takes its length from the source, so the blocks in the config must be at
        // least as long as those in the request.
        std::ranges::copy(request.firstBlock, config.firstBlock);
        std::ranges::copy(request.secondBlock, config.secondBlock);
        const bool bEnable = request.iConfigure > 0;
        const ShareResult result = CKroAsModule::ConfigureContentSharingPicker(bEnable, &config);
        KRO_INFO("KroSetMediaEngineOption, ContentSharingPicker config = " << bEnable << ", range = " << config.uRange
                                                                           << ", res = " << result);
    }
    return ActivatePicker(call, request.activation);
}

// Each row ties an option to its handler and to the size check that runs before it. The trace sink
// is Unchecked, so a null pointer reaches KroSetTraceSink. A new option needs a row here to be
// settable and another in kGetOptions to be readable.
constexpr OptionRow<Call> kSetOptions[] = {
    {KRO_OPTION(KroOption_TraceSink),
     Unchecked([](Call&, void* p, uint32_t) { return KroSetTraceSink(static_cast<IKroTraceSink*>(p)); })},
    {KRO_OPTION(KroOption_TraceMaxLevel), Exactly<int32_t>(Method<SetTraceMaxLevel>)},
    {KRO_OPTION(KroOption_Reserved2), Answers<KRO_E_NOTIMPL>()},
    {KRO_OPTION(KroOption_DataDumpFlag), Exactly<uint32_t>(Method<SetDataDumpFlag>)},
    {KRO_OPTION(KroOption_DataDumpPath), AnySize([](Call&, void* p, uint32_t u) {
         return SetPath("data dump path", tolan::TolanDaxSetDataDumpPath, p, u);
     })},
    {KRO_OPTION(KroOption_ClientLogPath), AnySize([](Call&, void* p, uint32_t u) {
         return SetPath("client log path", tolan::TolanDaxSetClientLogPath, p, u);
     })},
    {KRO_OPTION(KroOption_FenraLibPath), AnySize([](Call&, void* p, uint32_t u) {
         return SetPath("fenra lib path", tolan::TolanDaxSetFenraLibPath, p, u);
     })},
    {KRO_OPTION(KroOption_Reserved7), Answers<KRO_E_FAIL>()},
    {KRO_OPTION(KroOption_Reserved9), Answers<KRO_E_FAIL>()},
    {KRO_OPTION(KroOption_BundleIdentifier),
     Unchecked([](Call&, void* p, uint32_t u) { TraceText("bundle identifier", p, u); })},
    {KRO_OPTION(KroOption_IOSCaptureVPIO),
     AnySize([](Call&, void* p, uint32_t) { SetEngineFlag("iOS capture VPIO", g_bEnableIOSVPIO, p); })},
    {KRO_OPTION(KroOption_IOSAudioSessionControlDisable), AnySize([](Call&, void* p, uint32_t) {
         SetEngineFlag("iOS audiosession-control-disable", g_bDisableIOSAudioSessionCtrl, p);
     })},
    {KRO_OPTION(KroOption_QHAECMode),
     AnySize([](Call&, void* p, uint32_t) { SetEngineFlag("QH AEC mode", g_bEnableQHAEC, p); })},
    {KRO_OPTION(KroOption_RtpOption0), ToRtp<0>(4)},
    {KRO_OPTION(KroOption_RtpOption1), ToRtp<1>(4)},
    {KRO_OPTION(KroOption_RtpOption2), ToRtp<2>(1, SizeRule::kMinimum)},
    {KRO_OPTION(KroOption_RtpOption3), ToRtp<3>(4)},
    {KRO_OPTION(KroOption_RtpOption4), ToRtp<4>(4)},
    {KRO_OPTION(KroOption_RtpOption7), ToRtp<7>(4)},
    {KRO_OPTION(KroOption_RtpOption8), ToRtp<8>(8)},
    {KRO_OPTION(KroOption_RtpOption9), ToRtp<9>(4)},
    {KRO_OPTION(KroOption_RtpOption11), ToRtp<11>(1)},
    {KRO_OPTION(KroOption_RtpOption12), ToRtp<12>(1)},
    {KRO_OPTION(KroOption_RtpOption13), ToRtp<13>(8)},
    {KRO_OPTION(KroOption_RtpOption14), ToRtp<14>(16)},
    {KRO_OPTION(KroOption_RtpOption15), ToRtp<15>(2)},
    {KRO_OPTION(KroOption_VideoFramework), Exactly<uint32_t>(Method<SetVideoFramework>)},
    {KRO_OPTION(KroOption_UseSystemBufferPool), Exactly<bool>(Method<SetSystemBufferPool>)},
    {KRO_OPTION(KroOption_AudioTimerResolution), Exactly<uint32_t>(Method<SetTimerResolution>)},
    {KRO_OPTION(KroOption_ZRKDirPath), AnySize([](Call&, void* p, uint32_t u) {
         return SetPath("ZRK Directory path", tolan::TolanDaxSetZRKDirPath, p, u);
     })},
    {KRO_OPTION(KroOption_ContentSharingPickerActivate),
     Exactly<ContentSharingPickerActivation>(Method<ActivatePicker>)},
    {KRO_OPTION(KroOption_ContentSharingPickerConfig), Exactly<ContentSharingPickerRequest>(Method<ConfigurePicker>)},
    {KRO_OPTION(KroOption_EnableDefaultServer4PrimaryIp),
     Exactly<bool>([](Call&, bool b) { nasp::EnableDefaultServer4PrimaryIp(b); })},
};

bool GetIOSCaptureVPIO(Call&) {
    // The atomic is read once, so the logged value and the returned one agree even if another
    // thread changes the flag in between.
    const bool bEnabled = g_bEnableIOSVPIO;
    KRO_INFO("KroSetMediaEngineOption, get iOS capture VPIO:" << bEnabled);
    return bEnabled;
}

void GetVideoCapFramework(Call&, VideoCapFrameworkRecord& host) {
    VideoCapFrameworkRecord record{};
    tolan::TolanDaxVideoCapFramework(&record);
    // The platform fills a fresh record, and the host's reserved part is then laid over it before
    // the whole is copied back. The host thus finds its reserved values unchanged; without this
    // step the last assignment would overwrite them.
    std::ranges::copy(host.reserved, record.reserved);
    host = record;
}

bool SupportsRetouchFilter(Call&) {
    // The version test comes first, so the platform is not asked at all on an older system.
    return ZubGetOSVersion() >= WIN_OS_Current && tolan::TolanIsSupportRetouchFilter();
}

// Reads the store on each call and keeps no copy. If the lookup fails, the answer is 1 and `value`
// is not looked at.
uint32_t GetTimerResolution(Call&) {
    kroStore::KroConfigData value;
    const bool bStored =
        kroStore::GetKroConfigValue(kLibraryCallId, kTimerResolutionKey, value, KroSessionType_Audio) == KRO_S_OK;
    return bStored ? value.ToUInt32() : kMinTimerResolution;
}

// Takes the length by value and leaves the Call alone, so it writes no length back. Its row
// demands at least one byte of buffer.
KroResult GetZRKDirPath(Call&, void* pBuffer, uint32_t uSize) {
    return OkOrFail(tolan::TolanDaxGetZRKDirPath(static_cast<char*>(pBuffer), uSize));
}

// Not a mirror of kSetOptions: RTP option 3, for instance, can be set but not read, and the filter
// support options can only be read.
constexpr OptionRow<Call> kGetOptions[] = {
    {KRO_OPTION(KroOption_IOSCaptureVPIO), Yields<bool>(Method<GetIOSCaptureVPIO>)},
    {KRO_OPTION(KroOption_RtpOption0), FromRtp<0>(4)},
    {KRO_OPTION(KroOption_RtpOption1), FromRtp<1>(4)},
    {KRO_OPTION(KroOption_RtpOption2), FromRtp<2>(1, SizeRule::kMinimum)},
    {KRO_OPTION(KroOption_RtpOption4), FromRtp<4>(4)},
    {KRO_OPTION(KroOption_VideoCapFramework), Fills<VideoCapFrameworkRecord>(Method<GetVideoCapFramework>)},
    {KRO_OPTION(KroOption_UseSystemBufferPool),
     Yields<bool>([](Call&) { return tolan::TolanDaxGetSystemBufferPool(); })},
    {KRO_OPTION(KroOption_SupportGestureFilter),
     Yields<bool>([](Call&) { return tolan::TolanDaxSupportGestureFilter(); })},
    {KRO_OPTION(KroOption_SupportRetouchFilter), Yields<bool>(Method<SupportsRetouchFilter>)},
    {KRO_OPTION(KroOption_SupportMP4VBG), Yields<bool>([](Call&) { return tolan::TolanDaxSupportMP4VBG(); })},
    {KRO_OPTION(KroOption_AudioTimerResolution), Yields<uint32_t>(Method<GetTimerResolution>)},
    {KRO_OPTION(KroOption_ZRKDirPath), Bytes(1, Method<GetZRKDirPath>, SizeRule::kMinimum)},
};

// The Call is taken by value, so each request works on its own. Faults are dropped without a log
// line, and a request that ends without a result answers KRO_E_INVALIDARG.
KroResult Apply(OptionTable<Call> rows, Call call, KroOption eOption, void* pValue, uint32_t uSize) {
    return ApplyOption(rows, call, eOption, pValue, uSize, [](const OptionFault&) {}).value_or(KRO_E_INVALIDARG);
}

}  // namespace

KroResult KroSetMediaEngineOption(KroOption eOption, void* pValue, uint32_t uSize) {
    return Apply(kSetOptions, {}, eOption, pValue, uSize);
}

KroResult KroGetMediaEngineOption(KroOption eOption, void* pValue, uint32_t* pSize) {
    // The length is read before the table runs, hence the null test first. It serves as the buffer
    // size on the way in and may be overwritten by a handler on the way out.
    return pSize ? Apply(kGetOptions, {pSize}, eOption, pValue, *pSize) : KRO_E_INVALIDARG;
}
