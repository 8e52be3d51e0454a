/*
 * Turns simulcast announcements and subscriptions into bytes and back. The Encode and Decode
 * functions wrap a writer or a reader in Wire and hand it the whole message, whose Move walks down
 * through the nested records to single scalars. One walk serves both ways, so changing the order
 * of fields changes reading and writing at once. Errors gather in the stream and are looked at
 * when the walk has ended.
 */
#include "backends/rtp/SimulcastMessages.h"

#include <iterator>
#include <type_traits>

#include "backends/rtp/MessagePieces.h"

namespace nasp {
namespace {

using namespace kro;

// A count travels in one byte, so a list of 256 would go out with the count 0.
constexpr size_t kMaxListLength = UINT8_MAX;

/// Moves fields to the wire or from it, so that one description of each record serves both ways.
template <class Stream>
class Wire {
public:
    explicit Wire(Stream& stream) : m_stream(stream) {}

    void Move(Announcement& message) {
        KroSimulcastAnnounceInfo& info = message.info;
        Fields(info.uAvailableSources, info.uMaxStreams, message.sources, info.uFlags);
        List(info.uLimitCount, info.limits);
    }

    // Subscriptions is itself a vector, so the explicit template argument is what picks the
    // overload for lists; a plain Move(message) would call this method again without end.
    void Move(Subscriptions& message) { Move<SimulcastRequest>(message); }

private:
    static constexpr bool kReading = std::is_same_v<Stream, WireReader>;

    // The fold over the comma runs from left to right, so the order of the arguments is the order
    // of the bytes.
    template <class... T>
    void Fields(T&... fields) {
        (Move(fields), ...);
    }

    template <class T>
    requires std::is_scalar_v<T>
    void Move(T& value) {
        if constexpr (kReading) {
            value = m_stream.template Read<T>();
        } else {
            m_stream.Write(value);
        }
    }

    template <class T, size_t N>
    void Move(T (&elements)[N]) {
        for (T& element : elements) {
            Move(element);
        }
    }

    template <class T>
    void Move(std::vector<T>& elements) {
        if (elements.size() > kMaxListLength) {
            return m_stream.Fail();
        }
        // When reading, the vector is still empty here: the 0 is replaced by the count from the
        // wire, and resize makes room for that many elements. When writing, the count goes out as
        // it is and resize changes nothing.
        auto uCount = static_cast<uint8_t>(elements.size());
        Move(uCount);
        elements.resize(uCount);
        for (T& element : elements) {
            Move(element);
        }
    }

    template <class T, size_t N>
    void List(uint8_t& uCount, T (&elements)[N]) {
        Move(uCount);
        // Checked after the move, so that it covers a count that has just been read as well as one
        // that was set by the caller.
        if (uCount > N) {
            return m_stream.Fail();
        }
        for (T& element : std::span(elements, uCount)) {
            Move(element);
        }
    }

    void Move(KroSimulcastSource& v) { Fields(v.uVid, v.uPriority, v.uFlags, v.uSourceId); }
    void Move(KroSimulcastLimit& v) { Fields(v.uPolicyId, v.uMaxStreams); }
    void Move(KroSimulcastIdList& v) { List(v.uCount, v.uIds); }
    void Move(KroSimulcastRateList& v) { List(v.uCount, v.uRates); }
    void Move(KroSimulcastBasicParams& v) { Fields(v.uVid, v.uPriority, v.uGroupId, v.uSourceId, v.uMaxBitrate); }
    void Move(KroSimulcastLayeredParams& v) { Fields(v.basic, v.uLayers, v.ids, v.uFlags); }
    void Move(KroSimulcastTargetedParams& v) { Fields(v.basic, v.uTargetId); }
    void Move(KroSimulcastFlaggedParams& v) { Fields(v.basic, v.uFlags, v.uTargetId); }

    void Move(KroSimulcastListedParams& v) {
        Fields(v.uVid, v.uPriority, v.uFlags, v.uGroupId, v.uSourceId, v.uMaxBitrate, v.uTargetId, v.ids);
    }

    void Move(KroSimulcastCodecTag& v) {
        Move(v.uKey);
        List(v.uLength, v.uText);
    }

    void Move(KroSimulcastVideoCaps& v) {
        Fields(v.uProfile, v.uMaxBlockRate, v.uMaxFrameSize, v.uMaxFrameRate, v.rates, v.uExtra);
    }

    void Move(KroSimulcastExtendedVideoCaps& v) {
        Fields(v.uProfile, v.uMaxWidth, v.uMaxHeight, v.uMaxFrameRate, v.uMaxPictureSize, v.uMaxSampleRate, v.rates,
               v.uExtra);
    }

    void Move(SimulcastCodec& codec) {
        KroSimulcastCodecParams& v = codec.params;
        // The type goes first because, when reading, the switch needs the value that has just
        // arrived. A type without a case carries no parameters and does not fail the message.
        Move(codec.eType);
        switch (codec.eType) {
            case KroSimulcastCodec_Plain:
            case KroSimulcastCodec_Data:
                return Move(v.uFormat);
            case KroSimulcastCodec_Tagged:
                return Fields(v.uFormat, v.tags, v.uOptions, v.uFlags);
            case KroSimulcastCodec_Video:
                return Move(v.video);
            case KroSimulcastCodec_ExtendedVideo:
                return Fields(v.video, v.extendedVideo);
        }
    }

    void Move(SimulcastRequest& request) {
        Fields(request.ePolicy, request.codec);
        switch (request.ePolicy) {
            case SimulcastPolicy::Basic:
                return Move(request.params.basic);
            case SimulcastPolicy::Listed:
                return Move(request.params.listed);
            case SimulcastPolicy::Layered:
                return Move(request.params.layered);
            case SimulcastPolicy::Source:
            case SimulcastPolicy::Content:
                return Move(request.params.targeted);
            case SimulcastPolicy::Flagged:
                return Move(request.params.flagged);
            case SimulcastPolicy::PresetA:
            case SimulcastPolicy::PresetB:
            case SimulcastPolicy::PresetC:
                return;
        }
        // Only a policy without a case gets here. The length of its parameters is unknown, so
        // nothing after it could be read in step.
        m_stream.Fail();
    }

    Stream& m_stream;
};

template <class Message>
std::optional<std::vector<uint8_t>> EncodeMessage(Message& message) {
    std::vector<uint8_t> buffer(kMaxMessageSize);
    WireWriter writer(buffer);
    Wire(writer).Move(message);
    // Fail leaves only the innermost Move and the walk goes on, so the bytes mean nothing unless
    // the stream is still good.
    if (!writer.Ok()) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(writer.Written().begin(), writer.Written().end());
}

template <class Message>
std::optional<Message> DecodeMessage(Bytes data) {
    Message message;
    WireReader reader(data);
    Wire(reader).Move(message);
    return reader.Ok() ? std::optional(std::move(message)) : std::nullopt;
}

}  // namespace

// Taken by value, since the shared walk needs an object that it may change.
std::optional<std::vector<uint8_t>> Encode(Announcement message) {
    return EncodeMessage(message);
}

std::optional<std::vector<uint8_t>> Encode(Subscriptions message) {
    return EncodeMessage(message);
}

std::optional<Announcement> DecodeAnnouncement(Bytes data) {
    return DecodeMessage<Announcement>(data);
}

std::optional<Subscriptions> DecodeSubscriptions(Bytes data) {
    return DecodeMessage<Subscriptions>(data);
}

// The comparison leans on the order of the policies: one placed after Content yields nothing,
// whatever parameters it has.
std::optional<uint8_t> VidOf(const SimulcastRequest& request) {
    // Every set of parameters begins with the VID.
    return request.ePolicy <= SimulcastPolicy::Content ? std::optional(request.params.basic.uVid) : std::nullopt;
}

}  // namespace nasp
