/*
 * Translates simulcast subscribe requests between the host's and the library's form, and takes an
 * owned copy of an announcement. Both directions search one policy table, by its host or its
 * library column, and then share the same copy functions for parameters and codec. Those start
 * from an empty record and take over just the fields that belong to the chosen policy or codec,
 * with list counts checked against their limits. Stale fields and oversized counts are therefore
 * dropped whichever way a request travels.
 */
#include "session/KroSimulcastTranslation.h"

#include <algorithm>
#include <iterator>

namespace kro {
namespace {

using nasp::SimulcastPolicy;

// bHasParameters has to agree with CopyParams: a policy with a case of its own there is true here,
// and the presets, which reach its default branch, are false.
struct PolicyRow {
    KroSimulcastPolicy eHost;
    SimulcastPolicy eLibrary;
    bool bHasParameters;
};

// The first row also stands for every value that has none.
constexpr PolicyRow kPolicies[] = {
    {KroSimulcastPolicy_Basic, SimulcastPolicy::Basic, true},
    {KroSimulcastPolicy_Listed, SimulcastPolicy::Listed, true},
    {KroSimulcastPolicy_Layered, SimulcastPolicy::Layered, true},
    {KroSimulcastPolicy_Source, SimulcastPolicy::Source, true},
    {KroSimulcastPolicy_Flagged, SimulcastPolicy::Flagged, true},
    {KroSimulcastPolicy_Content, SimulcastPolicy::Content, true},
    {KroSimulcastPolicy_PresetA, SimulcastPolicy::PresetA, false},
    {KroSimulcastPolicy_PresetB, SimulcastPolicy::PresetB, false},
    {KroSimulcastPolicy_PresetC, SimulcastPolicy::PresetC, false},
};

// The member pointer picks the column to search, so one function serves both directions. The
// result refers to the constant table and does not expire.
template <class Policy>
const PolicyRow& FindPolicy(Policy PolicyRow::*pColumn, Policy ePolicy) {
    const auto* pRow = std::ranges::find(kPolicies, ePolicy, pColumn);
    return pRow != std::end(kPolicies) ? *pRow : kPolicies[0];
}

// A list that is too long is dropped whole, not shortened: a count one above kKroSimulcastMaxIds
// gives 0 ids.
KroSimulcastIdList Checked(const KroSimulcastIdList& from) {
    KroSimulcastIdList to{};
    if (from.uCount <= kKroSimulcastMaxIds) {
        to.uCount = from.uCount;
        std::copy_n(from.uIds, to.uCount, to.uIds);
    }
    return to;
}

// Unlike the id list, this one is cut to its limit, so the first kKroSimulcastMaxRates rates
// survive.
KroSimulcastRateList Checked(const KroSimulcastRateList& from) {
    KroSimulcastRateList to{};
    to.uCount = std::min(from.uCount, kKroSimulcastMaxRates);
    std::copy_n(from.uRates, to.uCount, to.uRates);
    return to;
}

KroSimulcastCodecTag Checked(const KroSimulcastCodecTag& from) {
    KroSimulcastCodecTag to{};
    std::ranges::copy(from.uKey, to.uKey);
    // An overlong text is cut to the limit, and whatever lies beyond uLength stays zero in the
    // copy.
    to.uLength = std::min(from.uLength, kKroSimulcastMaxTagSize);
    std::copy_n(from.uText, to.uLength, to.uText);
    return to;
}

KroSimulcastPolicyParams CopyParams(KroSimulcastPolicy ePolicy, const KroSimulcastPolicyParams& from) {
    KroSimulcastPolicyParams to{};
    switch (ePolicy) {
        case KroSimulcastPolicy_Basic:
            to.basic = from.basic;
            break;
        case KroSimulcastPolicy_Listed:
            to.listed = from.listed;
            // This must follow the assignment of the whole struct, which would otherwise bring the
            // unchecked list back.
            to.listed.ids = Checked(from.listed.ids);
            break;
        case KroSimulcastPolicy_Layered:
            to.layered = from.layered;
            to.layered.ids = Checked(from.layered.ids);
            break;
        case KroSimulcastPolicy_Source:
        case KroSimulcastPolicy_Content:
            to.targeted = from.targeted;
            break;
        case KroSimulcastPolicy_Flagged:
            to.flagged = from.flagged;
            break;
        default:
            break;
    }
    return to;
}

/// A codec type that is unknown carries nothing, not even its number.
nasp::SimulcastCodec CopyCodec(KroSimulcastCodec eType, const KroSimulcastCodecParams& from) {
    KroSimulcastCodecParams to{};
    switch (eType) {
        case KroSimulcastCodec_Tagged:
            std::ranges::transform(from.tags, to.tags, [](const auto& tag) { return Checked(tag); });
            std::ranges::copy(from.uOptions, to.uOptions);
            to.uFlags = from.uFlags;
            // A tagged codec carries uFormat as well, so it continues into the plain case.
            [[fallthrough]];
        case KroSimulcastCodec_Plain:
        case KroSimulcastCodec_Data:
            std::ranges::copy(from.uFormat, to.uFormat);
            break;
        case KroSimulcastCodec_ExtendedVideo:
            to.extendedVideo = from.extendedVideo;
            to.extendedVideo.rates = Checked(from.extendedVideo.rates);
            // Extended video also carries the ordinary video fields, whose rates are checked
            // separately below.
            [[fallthrough]];
        case KroSimulcastCodec_Video:
            to.video = from.video;
            to.video.rates = Checked(from.video.rates);
            break;
        default:
            return {};
    }
    return {eType, to};
}

}  // namespace

SimulcastPolicy ToLibrary(KroSimulcastPolicy ePolicy) {
    return FindPolicy(&PolicyRow::eHost, ePolicy).eLibrary;
}

nasp::SimulcastRequest ToLibrary(const KroSimulcastSubscribeRequest& request) {
    const PolicyRow& policy = FindPolicy(&PolicyRow::eHost, request.ePolicy);
    // The parameters are chosen by policy.eHost, not request.ePolicy. An unknown policy is sent as
    // Basic, and this way its basic parameters go with it; the raw value would leave them empty.
    return {policy.eLibrary, CopyParams(policy.eHost, request.params), CopyCodec(request.eCodec, request.codec)};
}

KroSimulcastSubscribeRequest ToHost(const nasp::SimulcastRequest& request) {
    const KroSimulcastPolicy ePolicy = FindPolicy(&PolicyRow::eLibrary, request.ePolicy).eHost;
    const nasp::SimulcastCodec codec = CopyCodec(request.codec.eType, request.codec.params);
    return {ePolicy, CopyParams(ePolicy, request.params), codec.eType, codec.params};
}

bool HasParameters(KroSimulcastPolicy ePolicy) {
    const PolicyRow& policy = FindPolicy(&PolicyRow::eHost, ePolicy);
    // FindPolicy answers an unknown policy with the Basic row, which has parameters, so the
    // comparison is needed to return false for it.
    return policy.eHost == ePolicy && policy.bHasParameters;
}

CKroAnnouncement::CKroAnnouncement(const KroSimulcastAnnounceInfo& original) {
    m_info.uAvailableSources = original.uAvailableSources;
    m_info.uMaxStreams = original.uMaxStreams;
    m_info.uFlags = original.uFlags;
    if (original.pSources && original.uSourceCount != 0) {
        // The sources are copied so that m_info does not depend on the caller's array.
        // m_info.pSources points into m_sources, so a later change to that vector would have to
        // set the pointer again.
        m_sources.assign(original.pSources, original.pSources + original.uSourceCount);
        m_info.uSourceCount = original.uSourceCount;
        m_info.pSources = m_sources.data();
    }
    // Kept for compatibility: a list that fills all its slots is not carried.
    if (original.uLimitCount < kKroSimulcastLimitSlots) {
        m_info.uLimitCount = original.uLimitCount;
        std::copy_n(original.limits, original.uLimitCount, m_info.limits);
    }
}

}  // namespace kro
