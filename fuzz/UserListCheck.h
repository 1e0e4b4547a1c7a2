#pragma once
// The check every hub target ends with: each user the client lists is
// found again under the same nick. A failure aborts, as a finding.

#include "hub/HubConnection.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

inline void checkListedUsersAreFound(const HubConnection& client)
{
    std::vector<HubUser> users(client.userCount());
    client.copyUsers(users.data(), users.size());
    HubUser record;
    for (const HubUser& user : users) {
        if (!client.findUser(user.nick, record) || record.nick != user.nick) {
            std::fprintf(stderr, "a listed user is not found\n");
            std::abort();
        }
    }
}
