/*
 * Turns a table of RTP header extensions, keyed by URI, into the extension block of sent packets
 * and reads that of received ones. Changes to the table's ids or flags end by rebuilding two
 * constant snapshots, one for sending and one for receiving; the packet code works on a snapshot,
 * so one already held keeps its ids while the table changes. The handlers are shared between table
 * and snapshots, so setting or clearing one shows in older snapshots too.
 */
#include "backends/rtp/HeaderExtensions.h"

namespace nasp {
namespace {

constexpr uint8_t kVoiceBit = 0x80;
constexpr uint8_t kLevelMask = 0x7F;

// With no entries the snapshot is null, so whoever uses it must test for that.
std::shared_ptr<const ActiveExtensions> Freeze(std::vector<ActiveExtensions::Entry> entries) {
    return entries.empty() ? nullptr : std::make_shared<const ActiveExtensions>(std::move(entries));
}

}  // namespace

ActiveExtensions::ActiveExtensions(std::vector<Entry> entries) : m_entries(std::move(entries)) {
    for (const Entry& entry : m_entries) {
        // One id beyond the one-byte range moves the whole block to the two-byte form, since a
        // block has a single profile.
        m_uProfile = entry.uId > kMaxOneByteExtensionId ? kTwoByteExtensionProfile : m_uProfile;
    }
}

size_t ActiveExtensions::MaxWireSize() const {
    size_t uSize = 0;
    for (const Entry& entry : m_entries) {
        // Each element costs its header plus its largest value. An audio level alone in the
        // one-byte form takes 1 + 1 = 2 bytes, which round up to one word, and the block's own
        // header adds another.
        uSize += (m_uProfile == kOneByteExtensionProfile ? 1 : 2) + (entry.bAudioLevel ? 1 : kMaxExtensionValueSize);
    }
    return kWordSize + RoundUpToWord(uSize);
}

void ActiveExtensions::Build(uint32_t uLabel, const RTPMediaData& data, Buffer& buffer, RtpHeader& header) const {
    WireWriter writer(buffer);
    for (const Entry& entry : m_entries) {
        std::array<uint8_t, kMaxExtensionValueSize> value{};
        size_t uSize = 0;
        if (!entry.bAudioLevel) {
            entry.pHandlers->builder.Call(
                [&](auto& builder) { uSize = builder.BuildExtension(uLabel, value.data(), kMaxExtensionValueSize); });
        } else if (data.eKind == MediaKind::Audio) {
            // Voice at level 30 gives 0x80 | 0x1E = 0x9E.
            value[uSize++] =
                static_cast<uint8_t>((data.audio.bVoice != 0 ? kVoiceBit : 0) | (data.audio.uLevel & kLevelMask));
        }
        // The size stays 0 for an audio level on data that is not audio, and such an element is
        // left out, as is one whose builder reports more than the array holds.
        if (uSize != 0 && uSize <= value.size()) {
            WriteExtensionElement(writer, m_uProfile, {entry.uId, Bytes(value).first(uSize)});
        }
    }
    writer.PadToWord();
    header.uExtensionProfile = m_uProfile;
    header.extension = writer.Written();
}

void ActiveExtensions::Parse(uint32_t uLabel, const RtpHeader& header, AudioDataTail& audio) const {
    for (ExtensionReader reader(header); const std::optional<ExtensionElement> element = reader.Next();) {
        const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const Entry& candidate) { return candidate.uId == element->uId; });
        if (entry == m_entries.end()) {
            continue;
        }
        const Bytes value = element->value;
        if (entry->bAudioLevel && !value.empty()) {
            audio.bVoice = (value[0] & kVoiceBit) != 0;
            audio.uLevel = value[0] & kLevelMask;
        }
        // The audio level goes to the parser as well, after its value has been stored.
        entry->pHandlers->parser.Call(
            [&](auto& parser) { parser.ParseExtension(uLabel, value.data(), static_cast<uint32_t>(value.size())); });
    }
}

bool ExtensionRegistry::Register(const std::string& sUri, uint8_t uId, bool bSend, bool bReceive) {
    // Ids clash per direction: two URIs may share a number if one uses it to send and the other to
    // receive. The test comes before FindOrAdd, so a refused id adds no entry.
    const bool bTaken = std::any_of(m_extensions.begin(), m_extensions.end(), [&](const auto& other) {
        return other.first != sUri &&
               ((bSend && other.second.uSendId == uId) || (bReceive && other.second.uReceiveId == uId));
    });
    Extension* pExtension = uId == 0 || bTaken ? nullptr : FindOrAdd(sUri);
    if (pExtension == nullptr) {
        return false;
    }
    pExtension->uSendId = bSend ? uId : pExtension->uSendId;
    pExtension->uReceiveId = bReceive ? uId : pExtension->uReceiveId;
    Publish();
    return true;
}

bool ExtensionRegistry::Enable(const std::string& sUri, bool bEnable) {
    const auto found = m_extensions.find(sUri);
    if (found == m_extensions.end() || (found->second.uSendId == 0 && found->second.uReceiveId == 0)) {
        return false;
    }
    found->second.bEnabled = bEnable;
    Publish();
    return true;
}

bool ExtensionRegistry::TurnOnAudioLevel() {
    bool bOn = Enable(kAudioLevelUri, true);
    // If ids 1 and 2 belong to others, the level gets 3. Staying in the one-byte range avoids
    // forcing the larger form.
    for (uint8_t uId = 1; !bOn && uId <= kMaxOneByteExtensionId; ++uId) {
        bOn = Register(kAudioLevelUri, uId, true, true);
    }
    return bOn;
}

std::shared_ptr<ExtensionHandlers> ExtensionRegistry::PrepareHandlers(const std::string& sUri, bool bHasBuilder) {
    Extension* pExtension = FindOrAdd(sUri);
    if (pExtension == nullptr) {
        return nullptr;
    }
    pExtension->bHasBuilder = bHasBuilder;
    Publish();
    return pExtension->pHandlers;
}

void ExtensionRegistry::WithdrawHandlers() {
    for (const auto& [sUri, extension] : m_extensions) {
        extension.pHandlers->builder.Set(nullptr);
        extension.pHandlers->parser.Set(nullptr);
    }
}

ExtensionRegistry::Extension* ExtensionRegistry::FindOrAdd(const std::string& sUri) {
    // A full table still finds the URIs it has; it refuses new ones.
    return m_extensions.size() < kMaxExtensions || m_extensions.contains(sUri) ? &m_extensions[sUri] : nullptr;
}

void ExtensionRegistry::Publish() {
    std::vector<ActiveExtensions::Entry> sent;
    std::vector<ActiveExtensions::Entry> received;
    for (const auto& [sUri, extension] : m_extensions) {
        const bool bAudioLevel = sUri == kAudioLevelUri;
        // A builder of the host's takes the place of the built-in one.
        if (extension.bEnabled && extension.uSendId != 0 && (bAudioLevel || extension.bHasBuilder)) {
            // For sending, the flag means that the built-in level is written; for receiving, that
            // the URI is the audio level's, whatever handlers exist.
            sent.push_back({extension.uSendId, !extension.bHasBuilder, extension.pHandlers});
        }
        if (extension.bEnabled && extension.uReceiveId != 0) {
            received.push_back({extension.uReceiveId, bAudioLevel, extension.pHandlers});
        }
    }
    m_pSent = Freeze(std::move(sent));
    m_pReceived = Freeze(std::move(received));
}

}  // namespace nasp
