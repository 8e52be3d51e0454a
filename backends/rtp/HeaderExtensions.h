// Which header extensions a session sends and reads, and who gives and takes their values.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/rtp/RtpPacket.h"
#include "backends/util/YqSinks.h"
#include "kro/KroRTPTypes.h"
#include "platform/rtp/RTPMediaData.h"

namespace nasp {

inline constexpr const char* kAudioLevelUri = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
constexpr size_t kMaxExtensions = 16;

/// The host's functions for one URI. The slots lock themselves.
struct ExtensionHandlers {
    CYqSinkSlot<kro::IKroRTPExtensionBuilder*> builder;
    CYqSinkSlot<kro::IKroRTPExtensionParser*> parser;
};

/// The extensions in force in one direction. It never changes, so packets use it on any thread with no lock.
class ActiveExtensions {
public:
    using Buffer = std::array<uint8_t, RoundUpToWord(kMaxExtensions*(2 + kMaxExtensionValueSize))>;

    struct Entry {
        uint8_t uId = 0;
        bool bAudioLevel = false;
        std::shared_ptr<ExtensionHandlers> pHandlers;
    };

    explicit ActiveExtensions(std::vector<Entry> entries);

    /// The most that Build adds to a header.
    size_t MaxWireSize() const;
    /// Calls the host's builders and points the header's extension into `buffer`.
    void Build(uint32_t uLabel, const RTPMediaData& data, Buffer& buffer, RtpHeader& header) const;
    /// Calls the host's parsers. `audio` gets the audio level.
    void Parse(uint32_t uLabel, const RtpHeader& header, AudioDataTail& audio) const;

private:
    std::vector<Entry> m_entries;
    uint16_t m_uProfile = kOneByteExtensionProfile;
};

/// What the host has registered, by URI. Plain data: the owner locks.
class ExtensionRegistry {
public:
    /// False for id 0, for an id that another URI has in that direction, and when the registry is full.
    bool Register(const std::string& sUri, uint8_t uId, bool bSend, bool bReceive);
    /// False for a URI that has no id.
    bool Enable(const std::string& sUri, bool bEnable);
    /// Resumes the built-in extension, under the lowest free id if it has none yet.
    bool TurnOnAudioLevel();
    /// Notes whether the URI is to have a builder. Null when the registry is full.
    std::shared_ptr<ExtensionHandlers> PrepareHandlers(const std::string& sUri, bool bHasBuilder);
    /// Waits for calls in flight, so no lock may be held.
    void WithdrawHandlers();

    /// Null when there are none.
    const std::shared_ptr<const ActiveExtensions>& Sent() const { return m_pSent; }
    const std::shared_ptr<const ActiveExtensions>& Received() const { return m_pReceived; }

private:
    struct Extension {
        uint8_t uSendId = 0;  ///< 0: not in this direction.
        uint8_t uReceiveId = 0;
        bool bEnabled = true;
        bool bHasBuilder = false;
        std::shared_ptr<ExtensionHandlers> pHandlers = std::make_shared<ExtensionHandlers>();
    };

    Extension* FindOrAdd(const std::string& sUri);
    void Publish();

    std::map<std::string, Extension> m_extensions;
    std::shared_ptr<const ActiveExtensions> m_pSent;
    std::shared_ptr<const ActiveExtensions> m_pReceived;
};

}  // namespace nasp
