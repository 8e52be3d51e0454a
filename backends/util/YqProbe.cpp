/*
 * Records named calls in one process-wide journal and hands out answers forced by name.
 * YqRecordCall appends and looks up, while CYqProbe switches the recording on and off and edits or
 * reads the same journal, all under its mutex.
 */
#include "backends/util/YqProbe.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/util/YqMutex.h"
#include "platform/util/YqNeverDestroyed.h"

// YqJournal reads it without the mutex, so a call already past that check may still be recorded
// just after a probe ends. The next probe clears such leftovers when it starts.
std::atomic<bool> g_bYqProbing{false};

namespace {

struct Journal {
    struct Call {
        std::string name;
        std::string arguments;
    };
    struct Forced {
        kro::KroResult result;
        uint32_t uTimes;
    };

    CYqMutexThread mutex;
    std::vector<Call> calls;
    std::map<std::string, Forced> forced;
};

Journal& TheJournal() {
    static CYqNeverDestroyed<Journal> s_journal;
    return *s_journal;
}

// Copies the matching entries under the lock, so the result stays as it is while other threads go
// on recording.
std::vector<std::string> List(const std::vector<std::string>& names, bool bWithArguments) {
    const std::lock_guard lock(TheJournal().mutex);
    std::vector<std::string> result;
    for (const Journal::Call& call : TheJournal().calls) {
        if (names.empty() || std::ranges::count(names, call.name) != 0) {
            result.push_back(bWithArguments ? call.name + "(" + call.arguments + ")" : call.name);
        }
    }
    return result;
}

void StartOver(bool bProbing) {
    const std::lock_guard lock(TheJournal().mutex);
    g_bYqProbing = bProbing;
    TheJournal().calls.clear();
    TheJournal().forced.clear();
}

}  // namespace

std::optional<kro::KroResult> YqRecordCall(const char* pName, const char* pArguments) {
    Journal& journal = TheJournal();
    const std::lock_guard lock(journal.mutex);
    // Recorded before the lookup, so calls that get a forced answer are in the journal too.
    journal.calls.push_back({pName, pArguments});
    const auto it = journal.forced.find(pName);
    // A spent entry stays in the map with 0 and forces nothing, which is also how StopForcing
    // works. With uTimes of 2, two calls get the answer as the count goes 2, 1, 0, and the third
    // gets none.
    if (it == journal.forced.end() || it->second.uTimes == 0) {
        return std::nullopt;
    }
    if (it->second.uTimes != CYqProbe::kAlways) {
        --it->second.uTimes;
    }
    return it->second.result;
}

CYqProbe::CYqProbe() {
    StartOver(true);
}

CYqProbe::~CYqProbe() {
    StartOver(false);
}

void CYqProbe::Force(const std::string& name, kro::KroResult result, uint32_t uTimes) {
    const std::lock_guard lock(TheJournal().mutex);
    // Replaces an earlier entry of that name; the counts do not add up.
    TheJournal().forced[name] = {result, uTimes};
}

std::vector<std::string> CYqProbe::Calls(const std::vector<std::string>& names) const {
    return List(names, true);
}

std::vector<std::string> CYqProbe::Names(const std::vector<std::string>& names) const {
    return List(names, false);
}

// Unlike StartOver, it leaves the forced answers and their remaining counts in place.
void CYqProbe::Clear() {
    const std::lock_guard lock(TheJournal().mutex);
    TheJournal().calls.clear();
}
