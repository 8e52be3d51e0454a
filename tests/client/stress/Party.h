#pragma once

#include <array>
#include <atomic>
#include <string>

#include "Subject.h"
#include "support/QueueTransport.h"

namespace kro::test {

/// The kinds of media. A flow's number is also the label of its tracks.
enum Flow : uint32_t { Microphone, HostAudio, SharedAudio, Camera, HostVideo, Screen, Gamestate, kFlowCount };

inline constexpr KroSessionType kSessionOfFlow[kFlowCount] = {
    KroSessionType_Audio, KroSessionType_Audio,       KroSessionType_AudioSlide, KroSessionType_Video,
    KroSessionType_Video, KroSessionType_ScreenShare, KroSessionType_Gamestate};

inline constexpr KroAudioRawFormat kHostAudioFormat{.iChannels = 1, .iSampleRate = 8000, .iBitsPerSample = 16};

/// One end of the call: an engine and a subject for each thing that it makes. It is built on one thread; after that
/// any thread may use it. A subject's `control` comes before `engineMutex`, and no callback takes either.
struct Party {
    struct Line {
        QueueTransport transport;
        SubjectOf<IKroMediaSession>* pSession = nullptr;
    };

    struct Puller {
        const Tap* pTap;
        IKroExternalRenderAnswerer* pAnswerer;
        bool operator==(const Puller&) const = default;
    };

    using TrackUse = std::function<void(IKroMediaTrack&)>;

    /// `pWindow` is a surface to draw on, and `folder` takes the party's files.
    Party(uint32_t uCallId, void* pWindow, const std::string& folder);

    /// A subject whose object `create(engine, ppObject)` makes.
    template <typename T, typename Create>
    SubjectOf<T>& Add(const char* pName, Create create) {
        auto pSubject = std::make_unique<SubjectOf<T>>(pName, [this, create](T** ppObject) {
            const std::lock_guard lock(engineMutex);
            std::invoke(create, *pEngine, ppObject);
        });
        SubjectOf<T>& subject = *pSubject;
        subjects.push_back(std::move(pSubject));
        return subject;
    }

    void WithSession(Flow eFlow, const std::function<void(IKroMediaSession&)>& use) {
        lines[kSessionOfFlow[eFlow]].pSession->Borrow(use);
    }

    Subject& AnySubject() const { return *subjects[Below(subjects.size())]; }

    /// Null when there is none.
    RefPtr<IKroMediaDevice> AnyDevice(KroMediaType eType, KroDeviceInOutType eDirection);
    RefPtr<IKroScreenSource> AnyScreenSource(eKroScreenSourceType eType);
    RefPtr<IKroMediaCodec> Codec(KroMediaType eType, int32_t iIndex);

    /// One random call of the engine.
    void CallEngine();
    void UninitEngine();
    /// Hands in what the peer has sent.
    void ReceiveFrom(Party& peer);
    /// Pushes and pulls one piece of each kind of media that the host paces.
    void Feed();

    const uint32_t uCallId;
    void* const pWindow;
    const std::string folder;
    std::mutex engineMutex;
    RefPtr<IKroMediaEngineInternal> pEngine;
    std::array<Line, KroSessionType_Gamestate + 1> lines;
    std::vector<std::unique_ptr<Subject>> subjects;
    std::vector<Subject*> audioTracks;
    /// Each borrows the track of its flow.
    std::array<std::function<void(const TrackUse&)>, kFlowCount> withSender, withReceiver;
    std::array<CYqSinkSlot<IKroExternalInputter*>, kFlowCount> inputters;
    CYqSinkList<Puller> pullers;
    SubjectOf<IKroVideoEffect>* pEffect = nullptr;
    SubjectOf<IKroMediaFileRenderer>* pFileRenderer = nullptr;
    std::array<std::atomic<bool>, kFlowCount> arrived{};
    std::atomic<bool> bCareless{false};  ///< Off until all media have arrived.
    uint32_t uFedMs = 0;                 ///< The feeding thread's.
};

/// Describe the party's subjects.
void AddSessions(Party& party);
void AddAudioTracks(Party& party);
void AddVideoTracks(Party& party);
void AddGamestateTracks(Party& party);
void AddDevices(Party& party);
void AddAccessories(Party& party);

/// Sets and reads the option as a flag and as a number, whichever it may be.
template <typename Object, typename Id>
void TryOption(Object& object, Id id) {
    uint8_t uFlag = OneIn(2);
    auto uNumber = AnyOf<uint32_t>({0, 1, 2, 3, 30, 500, 1200, 65535});
    object.SetOption(id, &uFlag, sizeof(uFlag));
    object.SetOption(id, &uNumber, sizeof(uNumber));
    object.GetOption(id, &uFlag, sizeof(uFlag));
    object.GetOption(id, &uNumber, sizeof(uNumber));
}

template <typename Object, typename Id, typename T>
void SetValue(Object& object, Id id, T value) {
    object->SetOption(id, &value, sizeof(value));
}

}  // namespace kro::test
