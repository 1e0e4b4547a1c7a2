#include "hub/UserList.h"

#include "common/StringUtil.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t MyInfoPieces = 7;

// Leading blanks, an optional sign, digits up to the first other byte; no
// digits give 0. Values beyond 64 bits are clamped.
int64_t readShare(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

} // namespace

bool UserList::enter(const HubUser& record) { return users_.insert_or_assign(record.nick, record).second; }

bool UserList::remove(const std::string& nick) { return users_.erase(nick) > 0; }

void UserList::copyTo(HubUser* records, size_t capacity) const
{
    size_t copied = 0;
    for (auto it = users_.begin(); it != users_.end() && copied < capacity; ++it)
        records[copied++] = it->second;
}

bool UserList::find(const std::string& nick, HubUser& record) const
{
    auto it = users_.find(nick);
    if (it == users_.end())
        return false;
    record = it->second;
    return true;
}

bool parseMyInfo(const std::string& parameters, HubUser& record)
{
    record = HubUser();
    // Counting first spares splitting a hostile text of a million '$'.
    if (std::count(parameters.begin(), parameters.end(), '$') != MyInfoPieces - 1)
        return false;
    std::vector<std::string> pieces = splitString(parameters, "$");
    const std::string& identity = pieces[1]; // "ALL nick description"

    // Only the first three words matter: the nick is the second, and an empty
    // third word means there is no description.
    size_t firstSpace = identity.find(' ');
    if (firstSpace == std::string::npos)
        return false;
    size_t secondSpace = identity.find(' ', firstSpace + 1);
    if (secondSpace == std::string::npos)
        return false;
    record.nick = identity.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t descriptionStart = secondSpace + 1;
    if (descriptionStart < identity.size() && identity[descriptionStart] != ' ')
        record.description = identity.substr(descriptionStart);
    record.share = readShare(pieces[5]);
    return true;
}
