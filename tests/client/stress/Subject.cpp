#include "Subject.h"

#include <algorithm>

#include "Crew.h"

namespace kro::test {
namespace {

constexpr size_t kMostGuests = 10;
constexpr uint32_t kStepsPerLife = 40;

}  // namespace

void Subject::Open() {
    Announce(m_pName, "create");
    m_bOpen = Create();
    if (m_bOpen) {
        std::ranges::for_each(m_beginning, [this](const Entry& entry) { Run(entry); });
    }
}

void Subject::Close() {
    if (!std::exchange(m_bOpen, false)) {
        return;
    }
    std::vector<Entry> ending = m_ending;
    ending.push_back({"remove all guests", [this] { RemoveAllGuests(); }, true});
    std::shuffle(ending.begin(), ending.end(), Dice());
    for (const Entry& entry : ending) {
        if (!OneIn(4)) {
            Run(entry);
        }
    }
    Announce(m_pName, "release");
    std::ranges::for_each(m_duties, [](const Action& duty) { duty(); });
    for (const Stay& stay : std::exchange(m_guests, {})) {
        m_leftBehind.push_back(stay.pGuest);
    }
    Release();
}

void Subject::Step() {
    const Entry& entry = m_actions[Below(m_actions.size())];
    if (!entry.bControls && !OneIn(8)) {
        Run(entry);
        return;
    }
    const std::unique_lock lock(control, std::try_to_lock);
    if (!lock) {
        return;
    }
    if (!m_bOpen) {
        Open();
    } else if (OneIn(kStepsPerLife)) {
        Close();
    } else if (Below(kMostGuests * kMostGuests) < m_guests.size() * m_guests.size()) {
        RemoveGuest();
    } else {
        Run(entry);
    }
}

void Subject::BeginsWith(const char* pName, uint32_t uWeight, const Action& action) {
    Does(pName, uWeight, action);
    m_beginning.push_back({pName, action, true});
}

void Subject::EndsWith(const char* pName, uint32_t uWeight, const Action& action) {
    Does(pName, uWeight, action);
    m_ending.push_back({pName, action, true});
}

void Subject::Host(std::shared_ptr<void> pGuest, std::function<KroResult()> remove) {
    m_guests.push_back({std::move(pGuest), std::move(remove)});
}

void Subject::RemoveAllGuests() {
    while (!m_guests.empty()) {
        RemoveGuest();
    }
}

void Subject::RemoveGuest() {
    Announce(m_pName, "remove a guest");
    std::swap(m_guests[Below(m_guests.size())], m_guests.back());
    if (m_guests.back().remove() != KRO_S_OK) {
        m_leftBehind.push_back(m_guests.back().pGuest);
    }
    m_guests.pop_back();
}

void Subject::Run(const Entry& entry) const {
    Announce(m_pName, entry.pName);
    entry.action();
}

}  // namespace kro::test
