#include "hub/LoginList.h"

#include <string>

namespace {

// The status the hub client queues when the hub accepts our nick; the user
// list is asked for at the same moment.
bool isOwnLogIn(const HubEvent& event)
{
    static const std::string prefix = "Joined the hub as '";
    return event.kind == HubEventKind::Status && event.text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool LoginList::observe(const HubEvent& event, uint32_t now)
{
    if (isOwnLogIn(event)) {
        // A repeated $Hello starts the list again: at worst a few newcomers
        // go ungreeted, never a whole hub greeted.
        open_ = true;
        anyEntry_ = false;
        lastEntry_ = now;
        return false;
    }
    if (!open_)
        return false;
    if (event.kind == HubEventKind::Join) {
        anyEntry_ = true;
        lastEntry_ = now;
        return true;
    }
    if (event.kind == HubEventKind::None && msUntilDecision(now) == 0)
        open_ = false;
    return false;
}

int LoginList::msUntilDecision(uint32_t now) const
{
    if (!open_)
        return -1;
    const uint32_t limit = anyEntry_ ? QuietMs : FirstEntryMs;
    const uint32_t waited = now - lastEntry_;
    return waited >= limit ? 0 : static_cast<int>(limit - waited);
}
